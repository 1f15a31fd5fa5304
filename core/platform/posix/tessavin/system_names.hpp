#pragma once
// The POSIX names that the file layer's interface speaks (flags, error numbers, what fstat
// answers), from the system's own headers. The build picks this header or its Windows twin
// (core/platform/windows), which defines the same names for Win32.

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace tessavin {

// What fstat answers about a file.
using FileStatus = struct ::stat;

}  // namespace tessavin
