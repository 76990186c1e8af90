// Fontconfig keeps allocations of its own configuration for the life of the process once text has been laid out;
// the leak checker is told, so that it still reports the leaks of this code.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
