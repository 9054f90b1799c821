// The version of this build and the database engines compiled into it, as
// welfrast-admin --version prints them. The batch has no options of its own
// (it takes exactly one argument of any text): the version of a build is what
// its welfrast-admin prints.
#pragma once

#include <string>

// "welfrast-admin (welfrast) VERSION" and a line "engines: ..." naming every
// engine of this build with the version of its client library, each line
// ending in a newline.
std::string Admin_VersionText();
