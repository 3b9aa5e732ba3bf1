// What the disc's identities need of the system: the database file the user
// fetched for the disc, read whole, and a file this run wrote, read back for
// the search for another pressing. The calls themselves are declared in
// platform/platform.h; this room implements them.
#pragma once
