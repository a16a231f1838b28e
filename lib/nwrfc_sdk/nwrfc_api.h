// NwrfcApi: this project's own declarations of the part of the NetWeaver
// RFC SDK's C API (libsapnwrfc) that the adapter in nwrfc/ calls, so that
// the adapter builds against SAP's library (VORTEL_NWRFC_SDK) and against
// the stand-in in nwrfc_standin/ alike.
//
// Written from the public descriptions of that API: SAP's "SAP NetWeaver
// RFC SDK" programming guide and API reference (function names, arguments,
// record fields and their lengths), and the declarations that open-source
// bindings publish for it: PyRFC's src/pyrfc/csapnwrfc.pxd (SAP/PyRFC) for
// the functions, records and field lengths, and the RfcResultCode and
// the RfcResultCode enumeration and the sequential RfcParameterDescription
// record of SapNwRfc (a .NET binding) for the numbers of RFC_RC and the
// order of a parameter description's fields, which the .pxd leaves to the C
// header; the RFCTYPE numbers 0 to 10 are the classic RFC type codes the
// programming guide keeps, and 14, 17, 23, 24 and 29 to 32 are those of
// SapNwRfc's SapRfcType enumeration (src/SapNwRfc/SapRfcType.cs), which an
// ERPConnect reference page of its RFCTYPE enumeration gives alike for 17,
// 29 and 30. RFC_RC 26 to 29 are the codes PyRFC's RFCLibError.code2txt
// (src/pyrfc/_exception.py) names; RfcSetInt8 and RfcGetInt8 are in its .pxd.
// No vendor header was read or copied.
//
// The SDK is the Unicode build: SAP_UC is a UTF-16 code unit of 2 bytes, and
// every text the API takes or gives is SAP_UC. The records passed through
// the API have fixed layouts; their sizes on a 64-bit LP64/LLP64 platform
// are pinned below by static_assert, computed from the documented fields.
//
// Owns: nothing; the library owns every handle it gives until the matching
// Destroy/Close, the caller every record and buffer.
#ifndef VORTEL_NWRFC_SDK_NWRFC_API_H
#define VORTEL_NWRFC_SDK_NWRFC_API_H

#include <cstdint>

extern "C" {

typedef char16_t SAP_UC;
typedef unsigned char SAP_RAW;
typedef SAP_UC RFC_CHAR;
typedef RFC_CHAR RFC_NUM;
typedef SAP_RAW RFC_BYTE;
typedef SAP_RAW RFC_INT1;
typedef short RFC_INT2;
typedef int RFC_INT;
typedef long long RFC_INT8;
typedef double RFC_FLOAT;
typedef RFC_CHAR RFC_DATE[8];
typedef RFC_CHAR RFC_TIME[6];
typedef RFC_CHAR RFC_ABAP_NAME[30 + 1];
typedef RFC_CHAR RFC_PARAMETER_DEFVALUE[30 + 1];
typedef RFC_CHAR RFC_PARAMETER_TEXT[79 + 1];

// Result of every operation that does not hand back a handle.
typedef enum _RFC_RC : int {
  RFC_OK = 0,
  RFC_COMMUNICATION_FAILURE = 1,
  RFC_LOGON_FAILURE = 2,
  RFC_ABAP_RUNTIME_FAILURE = 3,
  RFC_ABAP_MESSAGE = 4,
  RFC_ABAP_EXCEPTION = 5,
  RFC_CLOSED = 6,
  RFC_CANCELED = 7,
  RFC_TIMEOUT = 8,
  RFC_MEMORY_INSUFFICIENT = 9,
  RFC_VERSION_MISMATCH = 10,
  RFC_INVALID_PROTOCOL = 11,
  RFC_SERIALIZATION_FAILURE = 12,
  RFC_INVALID_HANDLE = 13,
  RFC_RETRY = 14,
  RFC_EXTERNAL_FAILURE = 15,
  RFC_EXECUTED = 16,
  RFC_NOT_FOUND = 17,
  RFC_NOT_SUPPORTED = 18,
  RFC_ILLEGAL_STATE = 19,
  RFC_INVALID_PARAMETER = 20,
  RFC_CODEPAGE_CONVERSION_FAILURE = 21,
  RFC_CONVERSION_FAILURE = 22,
  RFC_BUFFER_TOO_SMALL = 23,
  RFC_TABLE_MOVE_BOF = 24,
  RFC_TABLE_MOVE_EOF = 25,
  RFC_START_SAPGUI_FAILURE = 26,
  RFC_ABAP_CLASS_EXCEPTION = 27,
  RFC_UNKNOWN_ERROR = 28,
  RFC_AUTHORIZATION_FAILURE = 29,
} RFC_RC;

typedef enum _RFC_ERROR_GROUP : int {
  OK = 0,
  ABAP_APPLICATION_FAILURE = 1, // an ABAP exception or message of the module
  ABAP_RUNTIME_FAILURE = 2,     // a runtime error, no authorization
  LOGON_FAILURE = 3,
  COMMUNICATION_FAILURE = 4,
  EXTERNAL_RUNTIME_FAILURE = 5, // wrong use of the API, conversions
  EXTERNAL_APPLICATION_FAILURE = 6,
  EXTERNAL_AUTHORIZATION_FAILURE = 7,
} RFC_ERROR_GROUP;

// The ABAP types; 0 to 10 are the classic RFC type codes. A library of a
// later release may describe a field with a type not listed here, so the
// enumerations keep a fixed underlying type: every int is a value of them.
typedef enum _RFCTYPE : int {
  RFCTYPE_CHAR = 0,
  RFCTYPE_DATE = 1,
  RFCTYPE_BCD = 2,
  RFCTYPE_TIME = 3,
  RFCTYPE_BYTE = 4,
  RFCTYPE_TABLE = 5,
  RFCTYPE_NUM = 6,
  RFCTYPE_FLOAT = 7,
  RFCTYPE_INT = 8,
  RFCTYPE_INT2 = 9,
  RFCTYPE_INT1 = 10,
  RFCTYPE_NULL = 14,
  RFCTYPE_STRUCTURE = 17,
  RFCTYPE_DECF16 = 23,
  RFCTYPE_DECF34 = 24,
  RFCTYPE_STRING = 29,
  RFCTYPE_XSTRING = 30,
  RFCTYPE_INT8 = 31,
  RFCTYPE_UTCLONG = 32,
} RFCTYPE;

typedef enum _RFC_DIRECTION : int {
  RFC_IMPORT = 0x01,
  RFC_EXPORT = 0x02,
  RFC_CHANGING = RFC_IMPORT | RFC_EXPORT,
  RFC_TABLES = 0x04 | RFC_CHANGING,
} RFC_DIRECTION;

typedef struct _RFC_ERROR_INFO {
  RFC_RC code;
  RFC_ERROR_GROUP group;
  SAP_UC key[128];
  SAP_UC message[512];
  SAP_UC abapMsgClass[20 + 1];
  SAP_UC abapMsgType[1 + 1];
  RFC_NUM abapMsgNumber[3 + 1];
  SAP_UC abapMsgV1[50 + 1];
  SAP_UC abapMsgV2[50 + 1];
  SAP_UC abapMsgV3[50 + 1];
  SAP_UC abapMsgV4[50 + 1];
} RFC_ERROR_INFO;

typedef struct _RFC_CONNECTION_PARAMETER {
  const SAP_UC *name;
  const SAP_UC *value;
} RFC_CONNECTION_PARAMETER;

typedef void *RFC_CONNECTION_HANDLE;
typedef void *RFC_FUNCTION_DESC_HANDLE;
typedef void *RFC_TYPE_DESC_HANDLE;
typedef void *RFC_FUNCTION_HANDLE;
typedef void *DATA_CONTAINER_HANDLE;
typedef DATA_CONTAINER_HANDLE RFC_STRUCTURE_HANDLE;
typedef DATA_CONTAINER_HANDLE RFC_TABLE_HANDLE;

// A parameter of a function description. Lengths in bytes: nuc for a
// system with a single-byte code page, uc for a Unicode system.
typedef struct _RFC_PARAMETER_DESC {
  RFC_ABAP_NAME name;
  RFCTYPE type;
  RFC_DIRECTION direction;
  unsigned nucLength;
  unsigned ucLength;
  unsigned decimals;
  RFC_TYPE_DESC_HANDLE typeDescHandle;
  RFC_PARAMETER_DEFVALUE defaultValue;
  RFC_PARAMETER_TEXT parameterText;
  RFC_BYTE optional;
  void *extendedDescription;
} RFC_PARAMETER_DESC;

// A field of a structure or table row description.
typedef struct _RFC_FIELD_DESC {
  RFC_ABAP_NAME name;
  RFCTYPE type;
  unsigned nucLength;
  unsigned nucOffset;
  unsigned ucLength;
  unsigned ucOffset;
  unsigned decimals;
  RFC_TYPE_DESC_HANDLE typeDescHandle;
  void *extendedDescription;
} RFC_FIELD_DESC;

static_assert(sizeof(SAP_UC) == 2, "SAP_UC is one UTF-16 code unit");
static_assert(sizeof(RFC_INT2) == 2 && sizeof(RFC_INT) == 4 && sizeof(RFC_FLOAT) == 8,
              "ABAP integer and float types");
static_assert(sizeof(RFC_RC) == 4 && sizeof(RFCTYPE) == 4, "enumerations are 4 bytes");
// 4 + 4 + (128 + 512 + 21 + 2 + 4 + 4 * 51) * 2 = 1750, padded to 4.
static_assert(sizeof(RFC_ERROR_INFO) == 1752, "RFC_ERROR_INFO layout");
static_assert(sizeof(RFC_CONNECTION_PARAMETER) == 2 * sizeof(void *),
              "RFC_CONNECTION_PARAMETER layout");
static_assert(sizeof(void *) != 8 || sizeof(RFC_PARAMETER_DESC) == 328, "RFC_PARAMETER_DESC layout");
static_assert(sizeof(void *) != 8 || sizeof(RFC_FIELD_DESC) == 104, "RFC_FIELD_DESC layout");

RFC_CONNECTION_HANDLE RfcOpenConnection(const RFC_CONNECTION_PARAMETER *connectionParams,
                                        unsigned paramCount, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcCloseConnection(RFC_CONNECTION_HANDLE rfcHandle, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcIsConnectionHandleValid(RFC_CONNECTION_HANDLE rfcHandle, RFC_INT *isValid,
                                  RFC_ERROR_INFO *errorInfo);

RFC_FUNCTION_DESC_HANDLE RfcGetFunctionDesc(RFC_CONNECTION_HANDLE rfcHandle, const SAP_UC *funcName,
                                            RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetParameterDescByName(RFC_FUNCTION_DESC_HANDLE funcDesc, const SAP_UC *name,
                                 RFC_PARAMETER_DESC *paramDesc, RFC_ERROR_INFO *errorInfo);
RFC_FUNCTION_HANDLE RfcCreateFunction(RFC_FUNCTION_DESC_HANDLE funcDescHandle,
                                      RFC_ERROR_INFO *errorInfo);
RFC_RC RfcDestroyFunction(RFC_FUNCTION_HANDLE funcHandle, RFC_ERROR_INFO *errorInfo);
RFC_FUNCTION_DESC_HANDLE RfcDescribeFunction(RFC_FUNCTION_HANDLE funcHandle,
                                             RFC_ERROR_INFO *errorInfo);
RFC_TYPE_DESC_HANDLE RfcDescribeType(DATA_CONTAINER_HANDLE dataHandle, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetFieldCount(RFC_TYPE_DESC_HANDLE typeHandle, unsigned *count,
                        RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetFieldDescByIndex(RFC_TYPE_DESC_HANDLE typeHandle, unsigned index,
                              RFC_FIELD_DESC *fieldDescr, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetFieldDescByName(RFC_TYPE_DESC_HANDLE typeHandle, const SAP_UC *name,
                             RFC_FIELD_DESC *fieldDescr, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcInvoke(RFC_CONNECTION_HANDLE rfcHandle, RFC_FUNCTION_HANDLE funcHandle,
                 RFC_ERROR_INFO *errorInfo);

// Field access by name on a function (its parameters), a structure or a
// table (the fields of its current row). Lengths count SAP_UC units for
// texts and bytes for raw data.
RFC_RC RfcSetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_CHAR *charValue,
                   unsigned valueLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_CHAR *charBuffer,
                   unsigned bufferLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_NUM *charValue,
                 unsigned valueLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_NUM *charBuffer,
                 unsigned bufferLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_DATE date,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_DATE emptyDate,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const RFC_TIME time,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_TIME emptyTime,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetBytes(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const SAP_RAW *byteValue,
                   unsigned valueLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetBytes(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, SAP_RAW *byteBuffer,
                   unsigned bufferLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, const SAP_UC *stringValue,
                    unsigned valueLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, SAP_UC *stringBuffer,
                    unsigned bufferLength, unsigned *stringLength, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT value,
                 RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT *value,
                 RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetInt1(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT1 value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetInt1(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT1 *value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT2 value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT2 *value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetInt8(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT8 value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetInt8(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_INT8 *value,
                  RFC_ERROR_INFO *errorInfo);
RFC_RC RfcSetFloat(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_FLOAT value,
                   RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetFloat(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name, RFC_FLOAT *value,
                   RFC_ERROR_INFO *errorInfo);

RFC_RC RfcGetStructure(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name,
                       RFC_STRUCTURE_HANDLE *structHandle, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetTable(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC *name,
                   RFC_TABLE_HANDLE *tableHandle, RFC_ERROR_INFO *errorInfo);
RFC_STRUCTURE_HANDLE RfcAppendNewRow(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcDeleteAllRows(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcMoveTo(RFC_TABLE_HANDLE tableHandle, unsigned index, RFC_ERROR_INFO *errorInfo);
RFC_RC RfcGetRowCount(RFC_TABLE_HANDLE tableHandle, unsigned *rowCount, RFC_ERROR_INFO *errorInfo);
RFC_STRUCTURE_HANDLE RfcGetCurrentRow(RFC_TABLE_HANDLE tableHandle, RFC_ERROR_INFO *errorInfo);

} // extern "C"

#endif
