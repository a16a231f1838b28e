// A shared library that is no NW RFC library: it exports a function of
// another name, for the tests of a library of the wrong kind.
extern "C" int VortelNotNwrfc() { return 0; }
