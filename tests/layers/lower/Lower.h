/*
 * Declares lower() and a one-integer record, keeping two other types incomplete.
 */
#pragma once
class UpperRecord;
struct Elsewhere;
struct LowerRecord {
    int value = 0;
};
int lower();
