/*
 * Sets three operations implementers must supply and one defaulting to true.
 */
#pragma once
class IComManager {
public:
    virtual ~IComManager() = default;
    virtual bool readA() = 0;
    virtual bool writeB() = 0;
    virtual bool readC() = 0;
    virtual bool leftToTheInterface() { return true; }
};
