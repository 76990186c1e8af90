/*
 * Defines a one-integer class and declares upper(); LowerRecord stays incomplete.
 */
#pragma once
struct LowerRecord;
class UpperRecord {
public:
    int value = 0;
};
int upper();
