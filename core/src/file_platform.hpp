#pragma once
// What the file layer asks of the system beyond the FileSystem calls, carried out by
// file_system_posix.cpp or file_system_windows.cpp: hints and checks that tests never fake.

#include <cstddef>

namespace tessavin {

// A descriptor opened non-blocking (so that a pipe that took a file's place never waits)
// made blocking again: a regular file reads the same, and some network file systems honour
// the flag.
void blocking_again(int fd);

// Whether the open file is one of the kernel's own (/proc, /sys and the like): it looks
// regular, but it is a setting or a window on the system, not a text, and a save never
// writes into it.
bool kernel_file(int fd);

// Maps the memory of a big buffer before it is first touched, in one call: a page fault per
// 4 KiB is most of the time of reading a big file from the page cache. Only a hint; nothing
// changes where it is not taken.
void prefault_memory(char* data, std::size_t size);

}  // namespace tessavin
