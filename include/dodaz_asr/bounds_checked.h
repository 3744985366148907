#pragma once

/* Bounds-checked memory, string and formatting functions. They keep no state, log nothing and work from C.
 * `destMax` is the size of the destination in bytes, or in wide characters for the wide functions. */

/* NOLINTBEGIN(modernize-deprecated-headers): C includes this header too. */
#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
/* NOLINTEND(modernize-deprecated-headers) */

#ifdef __cplusplus
extern "C" {
#endif

/* The memory and string functions return 0, or EINVAL (null destination) or ERANGE (`destMax` is 0 or too large)
 * with the destination untouched, or one of these with the destination reset: memory is zeroed, a string emptied. */
enum {
    EINVAL_CLEARED = 150,  /* The source is null, or the string to append to has no terminator. */
    ERANGE_CLEARED = 162,  /* The data does not fit. */
    EOVERLAP_CLEARED = 182 /* Source and destination overlap. */
};

int memcpy_s(void* dest, size_t destMax, const void* src, size_t count);
int memmove_s(void* dest, size_t destMax, const void* src, size_t count);
/* A count above `destMax` fills the whole destination and returns ERANGE_CLEARED. */
int memset_s(void* dest, size_t destMax, int c, size_t count);
int wmemcpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);
int wmemmove_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);

int strcpy_s(char* dest, size_t destMax, const char* src);
int strncpy_s(char* dest, size_t destMax, const char* src, size_t count);
int strcat_s(char* dest, size_t destMax, const char* src);
int strncat_s(char* dest, size_t destMax, const char* src, size_t count);
int wcscpy_s(wchar_t* dest, size_t destMax, const wchar_t* src);
int wcsncpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);
int wcscat_s(wchar_t* dest, size_t destMax, const wchar_t* src);
int wcsncat_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);

/* The next token of `text`, or of the text in `*context` if that is null. */
char* strtok_s(char* text, const char* delimiters, char** context);
wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context);

/* A line of standard input without its line end; null at the end of input. */
char* gets_s(char* dest, size_t destMax);

/* Formatted output returns the number of characters written. On an error, or if the text does not fit, it returns -1
 * and empties the destination. There is no %n and no %a. */
int sprintf_s(char* dest, size_t destMax, const char* format, ...);
int vsprintf_s(char* dest, size_t destMax, const char* format, va_list args);
int swprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, ...);
int vswprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, va_list args);
/* If `count` is below `destMax`, a longer text is cut there and kept, though the result is -1. */
int snprintf_s(char* dest, size_t destMax, size_t count, const char* format, ...);
int vsnprintf_s(char* dest, size_t destMax, size_t count, const char* format, va_list args);
/* A text that does not fit is cut, and its new length returned. */
int snprintf_truncated_s(char* dest, size_t destMax, const char* format, ...);
int vsnprintf_truncated_s(char* dest, size_t destMax, const char* format, va_list args);

/* Formatted input returns the number of fields assigned, or -1. The destination of %c, %s and %[ is followed by its
 * size in elements, an unsigned int. In the wide functions too, these three store narrow characters unless they have
 * an "l". */
int sscanf_s(const char* text, const char* format, ...);
int vsscanf_s(const char* text, const char* format, va_list args);
int fscanf_s(FILE* stream, const char* format, ...);
int vfscanf_s(FILE* stream, const char* format, va_list args);
int scanf_s(const char* format, ...);
int vscanf_s(const char* format, va_list args);
int swscanf_s(const wchar_t* text, const wchar_t* format, ...);
int vswscanf_s(const wchar_t* text, const wchar_t* format, va_list args);
/* A file other than standard input holds raw wchar_t values. */
int fwscanf_s(FILE* stream, const wchar_t* format, ...);
int vfwscanf_s(FILE* stream, const wchar_t* format, va_list args);
int wscanf_s(const wchar_t* format, ...);
int vwscanf_s(const wchar_t* format, va_list args);

/* The version of these functions as text; as a number too, unless `number` is null. */
const char* GetQvPaliscVersion(unsigned short* number);

#ifdef __cplusplus
}
#endif
