/* The engine's interface for host programs.
 *
 * A host calls SCXInitialize, takes the root reference with SCXGetRefId,
 * selects API objects below it with the SCXSelect family, runs primitives,
 * commands and property accesses on them, reads the last error of a
 * reference with SCXGetError, releases references with SCXRelease and
 * finally calls SCXTerminate. Call it from one thread at a time.
 *
 * Arguments: every argument word is pointer-sized. Words that carry an
 * operation, property, API type or value type are read as 16-bit values.
 * An export whose name ends in a digit n takes n argument pairs after its
 * fixed arguments: a value word and a type word. Type 1: a 16-bit integer;
 * type 2: a 32-bit integer; type 3: a pointer to a zero-terminated text in
 * the system code page, copied into the request; type 6: an object the
 * host received from the engine as a 32-bit value. A pair of type 0 is
 * skipped, so fewer real arguments may be passed than the name says.
 *
 * Results: SCXInitialize and SCXTerminate answer 1 or 0, the others 1 for
 * success and 0 for failure; the SCXSelect family answers a new reference
 * or null. An outType of 1 stores an int16_t through `out`, 2 an int32_t;
 * any other type stores nothing and the call answers 0.
 * Texts handed out by the complex-return exports belong to the host, who
 * frees them with SCXFreeString or SCXFreeStringList. A result that is not
 * a text is handed out as null (also as an entry of a list). A text result
 * is handed out whole, zero bytes inside it included (16-bit text is such a
 * byte string), and is followed by two zero bytes, so that 8-bit and 16-bit
 * text both end in a zero character.
 *
 * Texts going in (type 3) end at their first zero byte. 16-bit text that
 * holds a zero byte (every character below U+0100 does) cannot be passed
 * whole: text typed as 16-bit text (insert-text encodings 0 and 4) takes the
 * terminating zero as the high byte of its last character, so such a
 * character can come last; otherwise pass it as 8-bit text in the system
 * code page.
 *
 * Each SCXGetRefId and each reference the SCXSelect family answers carries
 * one count for the host; SCXRelease gives one back. SCXTerminate ends every
 * reference, whether the host still holds it or not.
 *
 * SCXGetError reads the code the last call on a reference left there: the
 * handler's own code, 0 when none, or one of the codes below for a call the
 * library refused before any handler saw it.
 *
 * Mistakes are answered, never crashed on: any call before SCXInitialize or
 * after SCXTerminate (SCXTerminate itself included), a null, released or
 * forged reference, a null out-pointer and a second SCXInitialize all
 * answer 0 (or null) and change nothing. SCXFreeString and SCXFreeStringList
 * are the exception: texts outlive the session that made them, so they free
 * at any time (and answer 0 only for null or a count of 0 or less).
 *
 * The numbers before the declarations are the exports' ordinals; on this
 * system the library binds by name and they serve as documentation.
 */
#ifndef SCX_API_H
#define SCX_API_H

#include <stdint.h>

#ifdef __cplusplus
#define SCX_API extern "C" __attribute__((visibility("default")))
#else
#define SCX_API extern __attribute__((visibility("default")))
#endif

/* A reference to an API object; null is no reference. */
typedef struct ScxReference* SCXREF;

/* Value types of argument pairs and answers. */
#define SCX_TYPE_NONE 0
#define SCX_TYPE_SHORT 1
#define SCX_TYPE_LONG 2
#define SCX_TYPE_TEXT 3
#define SCX_TYPE_OBJECT 6

/* Error codes of calls refused before a handler saw them. */
#define SCX_ERROR_ARGUMENT_REFUSED \
  9001                                 /* a pair could not be added: an unknown type, a null or too long
                                           text (65,243 bytes at most), an object the host never received */
#define SCX_ERROR_RESELECT_FAILED 9002 /* the reference's object could not be selected again */

/* Error codes a handler leaves. */
#define SCX_ERROR_TEXT_DOES_NOT_FIT \
  9003 /* a text a story's paragraph has no room for (61,440 bytes a paragraph); nothing went in */

/* clang-format off */
/*  1 */ SCX_API int16_t SCXInitialize(void);
/*  2 */ SCX_API int16_t SCXTerminate(void);
/*  3 */ SCX_API SCXREF SCXGetRefId(void);
/*  4 */ SCX_API int32_t SCXRelease(SCXREF ref);

/*  5 */ SCX_API int32_t SCXPrimitive(SCXREF ref, intptr_t operation);
/*  6 */ SCX_API int32_t SCXPrimitive1(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1);
/*  7 */ SCX_API int32_t SCXPrimitive2(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/*  8 */ SCX_API int32_t SCXPrimitive3(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/*  9 */ SCX_API int32_t SCXPrimitive4(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 10 */ SCX_API int32_t SCXPrimitive5(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5);
/* 11 */ SCX_API int32_t SCXPrimitive6(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6);
/* 12 */ SCX_API int32_t SCXPrimitive7(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7);
/* 13 */ SCX_API int32_t SCXPrimitive8(SCXREF ref, intptr_t operation, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8);

/* 14 */ SCX_API int32_t SCXPrimitiveWithReturn(SCXREF ref, intptr_t operation, void* out, intptr_t outType);
/* 15 */ SCX_API int32_t SCXPrimitiveWithReturn1(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1, intptr_t t1);
/* 16 */ SCX_API int32_t SCXPrimitiveWithReturn2(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 17 */ SCX_API int32_t SCXPrimitiveWithReturn3(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/* 18 */ SCX_API int32_t SCXPrimitiveWithReturn4(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 19 */ SCX_API int32_t SCXPrimitiveWithReturn8(SCXREF ref, intptr_t operation, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8);

/* 20 */ SCX_API int32_t SCXPrimitiveWithComplexReturn(SCXREF ref, intptr_t operation, char** out);
/* 21 */ SCX_API int32_t SCXPrimitiveWithComplexReturn1(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1);
/* 22 */ SCX_API int32_t SCXPrimitiveWithComplexReturn2(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 23 */ SCX_API int32_t SCXPrimitiveWithComplexReturn3(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/* 24 */ SCX_API int32_t SCXPrimitiveWithComplexReturn4(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 25 */ SCX_API int32_t SCXPrimitiveWithComplexReturn8(SCXREF ref, intptr_t operation, char** out, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8);

/* 26 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList(SCXREF ref, intptr_t operation, char*** out, int16_t* count);
/* 27 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList1(SCXREF ref, intptr_t operation, char*** out, int16_t* count, intptr_t v1, intptr_t t1);
/* 28 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList2(SCXREF ref, intptr_t operation, char*** out, int16_t* count, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 29 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList3(SCXREF ref, intptr_t operation, char*** out, int16_t* count, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/* 30 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList4(SCXREF ref, intptr_t operation, char*** out, int16_t* count, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 31 */ SCX_API int32_t SCXPrimitiveWithComplexReturnList8(SCXREF ref, intptr_t operation, char*** out, int16_t* count, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6, intptr_t v7, intptr_t t7, intptr_t v8, intptr_t t8);

/* 32 */ SCX_API int32_t SCXCommand(SCXREF ref, intptr_t command);
/* 33 */ SCX_API int32_t SCXCommand1(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1);
/* 34 */ SCX_API int32_t SCXCommand2(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 35 */ SCX_API int32_t SCXCommand3(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/* 36 */ SCX_API int32_t SCXCommand4(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 37 */ SCX_API int32_t SCXCommand5(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5);
/* 38 */ SCX_API int32_t SCXCommand6(SCXREF ref, intptr_t command, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6);

/* 39 */ SCX_API int32_t SCXCommandWithReturn(SCXREF ref, intptr_t command, void* out, intptr_t outType);
/* 40 */ SCX_API int32_t SCXCommandWithReturn1(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1);
/* 41 */ SCX_API int32_t SCXCommandWithReturn2(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 42 */ SCX_API int32_t SCXCommandWithReturn3(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);
/* 43 */ SCX_API int32_t SCXCommandWithReturn4(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4);
/* 44 */ SCX_API int32_t SCXCommandWithReturn5(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5);
/* 45 */ SCX_API int32_t SCXCommandWithReturn6(SCXREF ref, intptr_t command, void* out, intptr_t outType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6);

/* 46 */ SCX_API int32_t SCXCommandWithComplexReturn(SCXREF ref, intptr_t command, char** out, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6);
/* 47 */ SCX_API int32_t SCXCommandWithComplexReturnList(SCXREF ref, intptr_t command, char*** out, int16_t* count, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3, intptr_t v4, intptr_t t4, intptr_t v5, intptr_t t5, intptr_t v6, intptr_t t6);

/* 48 */ SCX_API SCXREF SCXSelect(SCXREF ref, intptr_t apiType);
/* 49 */ SCX_API SCXREF SCXSelect1(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1);
/* 50 */ SCX_API SCXREF SCXSelect2(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2);
/* 51 */ SCX_API SCXREF SCXSelect3(SCXREF ref, intptr_t apiType, intptr_t v1, intptr_t t1, intptr_t v2, intptr_t t2, intptr_t v3, intptr_t t3);

/* 52 */ SCX_API int32_t SCXSetProperty(SCXREF ref, intptr_t property, intptr_t value, intptr_t type);
/* 53 */ SCX_API int32_t SCXGetProperty(SCXREF ref, intptr_t property, void* out, intptr_t outType);
/* 54 */ SCX_API int32_t SCXGetComplexProperty(SCXREF ref, intptr_t property, char** out);
/* 55 */ SCX_API int32_t SCXGetComplexPropertyList(SCXREF ref, intptr_t property, char*** out, int16_t* count);
/* 56 */ SCX_API int32_t SCXFreeString(char* text);
/* 57 */ SCX_API int32_t SCXFreeStringList(char** texts, intptr_t count);
/* 58 */ SCX_API int32_t SCXGetError(SCXREF ref, uint16_t* error);
/* 59 */ SCX_API int32_t SCXClearError(SCXREF ref);
/* clang-format on */

/* A host that keeps documents in its own store supplies their bytes through
 * one table of stream callbacks for the whole process (the file commands
 * install it). Each function gets the stream as a 32-bit value, the host's
 * value given with the table and its arguments, and answers a file status
 * (0 = done). A null function: open, close, seek and the queries succeed (the
 * queries answer 0), set-size and write fail with 11. A read must not report
 * more bytes than were asked for. */
typedef struct SCXStreamCallbacks {
  uint16_t (*open)(uint32_t stream, intptr_t hostValue, uint16_t openFlags);
  uint16_t (*close)(uint32_t stream, intptr_t hostValue);
  uint16_t (*seek)(uint32_t stream, intptr_t hostValue, int32_t offset, int32_t origin);
  uint16_t (*position)(uint32_t stream, intptr_t hostValue, uint32_t* position);
  uint16_t (*size)(uint32_t stream, intptr_t hostValue, uint32_t* size);
  uint16_t (*setSize)(uint32_t stream, intptr_t hostValue, uint32_t size);
  uint16_t (*read)(uint32_t stream, intptr_t hostValue, void* buffer, uint32_t length, uint32_t* count);
  uint16_t (*write)(uint32_t stream, intptr_t hostValue, const void* buffer, uint32_t length);
} SCXStreamCallbacks;

/* File protection is advisory, not security. A document's protection text
 * (mode 3) is stored in the file as it was typed and compared as it stands,
 * and the user names the check compares may come from the host. Anyone who
 * can read the file can read the text; the engine never logs or shows it.
 * Protect documents that need it with the file system's own access rights. */

/* The same holds for the document control object (API type 502): its texts
 * 2 and 3 (properties 525 and 527, the second being the protection text) are
 * stored scrambled, not encrypted. The scrambling is a fixed, published
 * transformation with its seed stored beside the bytes, so anyone who can
 * read the file can read both texts back; they are hidden from a glance at
 * the bytes, nothing more. The engine never writes them to its trace. */

#endif
