/* The native whole-file reader: a small C-ABI shared library (tervalo_filereader).
 *
 * ReadFileTest maps the whole file read-only and returns the address of its first byte; the
 * caller reads the bytes in place (no copy is needed) and hands the same address to freeMen
 * exactly once. An empty file gives a valid address of no bytes. Returns NULL when the file
 * cannot be opened or mapped (errno tells why).
 *
 * ReadFileLength gives the number of bytes behind an address that ReadFileTest returned and
 * that is not freed yet, or -1 for any other address. A file may change size between a
 * caller's own size query and the call: reading no more than this length never leaves the
 * mapping.
 *
 * All three may be called from any thread. */
#ifndef TERVALO_FILES_FILE_READER_ABI_H
#define TERVALO_FILES_FILE_READER_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) void* ReadFileTest(const char* path);
__attribute__((visibility("default"))) void freeMen(void* buffer);
__attribute__((visibility("default"))) long long ReadFileLength(const void* buffer);

#ifdef __cplusplus
}
#endif

#endif
