// Exception codes, qualifiers and severities, and the tree of kinds and
// categories that groups the codes.
#pragma once

#include <cstdint>

namespace rt {

// name, parent
#define RT_EXCEPTION_CODES(X)            \
  X(ExcepPredefined, 0)                  \
  X(ExcepLanguage, 0)                    \
  X(ExcepSystem, 0)                      \
  X(ExcepUser, 0)                        \
  X(ExcepAccess, 1)                      \
  X(ExcepAssignment, 1)                  \
  X(ExcepBindUnbind, 1)                  \
  X(ExcepControl, 1)                     \
  X(ExcepFile, 1)                        \
  X(ExcepFormat, 1)                      \
  X(ExcepNonstatic, 1)                   \
  X(ExcepNumeric, 1)                     \
  X(ExcepVariants, 1)                    \
  X(ExcepOther, 1)                       \
  X(ExcepArrayIndex, 4)                  \
  X(ExcepStringIndex, 4)                 \
  X(ExcepSubstring, 4)                   \
  X(ExcepPointer, 4)                     \
  X(ExcepField, 4)                       \
  X(ExcepRefUndefined, 4)                \
  X(ExcepRefExists, 4)                   \
  X(ExcepOrdinalValue, 5)                \
  X(ExcepStringOverflow, 5)              \
  X(ExcepSetOverflow, 5)                 \
  X(ExcepStructuredValue, 5)             \
  X(ExcepNonbindable, 6)                 \
  X(ExcepAlreadyBound, 6)                \
  X(ExcepFileType, 6)                    \
  X(ExcepIncomplete, 6)                  \
  X(ExcepCASE, 7)                        \
  X(ExcepGOTO, 7)                        \
  X(ExcepUndefinedFile, 8)               \
  X(ExcepIncorrectMode, 8)               \
  X(ExcepUndefinedBuffer, 8)             \
  X(ExcepDirectAccess, 8)                \
  X(ExcepReadOnly, 8)                    \
  X(ExcepAtEndOfFile, 8)                 \
  X(ExcepInputInteger, 9)                \
  X(ExcepInputNumber, 9)                 \
  X(ExcepTotalWidth, 9)                  \
  X(ExcepFracDigits, 9)                  \
  X(ExcepReadstr, 9)                     \
  X(ExcepWritestr, 9)                    \
  X(ExcepTypeMismatch, 10)               \
  X(ExcepSubrange, 10)                   \
  X(ExcepEmptyDomain, 10)                \
  X(ExcepActualDiscriminant, 10)         \
  X(ExcepParameterType, 10)              \
  X(ExcepResultType, 10)                 \
  X(ExcepNotConformable, 10)             \
  X(ExcepIntegerOverflow, 11)            \
  X(ExcepFloatingOverflow, 11)           \
  X(ExcepFloatingUnderflow, 11)          \
  X(ExcepIllegalValue, 11)               \
  X(ExcepPrecision, 11)                  \
  X(ExcepFixedVariant, 12)               \
  X(ExcepSchematicVariant, 12)           \
  X(ExcepDisposeVariant, 12)             \
  X(ExcepDate, 13)                       \
  X(ExcepResultUndefined, 13)            \
  X(ExcepLocalExtension, 13)             \
  X(ExcepAccessViolation, 2)             \
  X(ExcepStackOverflow, 2)               \
  X(ExcepAllocationFailure, 2)           \
  X(ExcepOSFailure, 2)                   \
  X(ExcepInitialization, 2)              \
  X(ExcepTermination, 2)                 \
  X(ExcepThreads, 2)                     \
  X(ExcepLocalLimit, 2)

#define RT_EXCEPTION_QUALIFIERS(X) \
  X(ExcepNoQualifier)              \
  X(ExcepVariableAccess)           \
  X(ExcepFunctionAccess)           \
  X(ExcepConstantAccess)           \
  X(ExcepAssignStatement)          \
  X(ExcepValueParameter)           \
  X(ExcepInputValue)               \
  X(ExcepControlVariable)          \
  X(ExcepBind)                     \
  X(ExcepUnbind)                   \
  X(ExcepBinding)                  \
  X(ExcepFileTooLong)              \
  X(ExcepExtend)                   \
  X(ExcepPut)                      \
  X(ExcepUpdate)                   \
  X(ExcepReset)                    \
  X(ExcepRewrite)                  \
  X(ExcepGet)                      \
  X(ExcepSeekWrite)                \
  X(ExcepSeekRead)                 \
  X(ExcepSeekUpdate)               \
  X(ExcepReadText)                 \
  X(ExcepReadNonText)              \
  X(ExcepWriteText)                \
  X(ExcepWriteNonText)             \
  X(ExcepReadln)                   \
  X(ExcepWriteln)                  \
  X(ExcepPage)                     \
  X(ExcepEof)                      \
  X(ExcepEoln)                     \
  X(ExcepEmpty)                    \
  X(ExcepPosition)                 \
  X(ExcepLastPosition)             \
  X(ExcepNonDigit)                 \
  X(ExcepExceedsLimit)             \
  X(ExcepInputFormat)              \
  X(ExcepDivZero)                  \
  X(ExcepModZeroNeg)               \
  X(ExcepStarStar)                 \
  X(ExcepPowZeroNeg)               \
  X(ExcepTruncRound)               \
  X(ExcepExp)                      \
  X(ExcepLn)                       \
  X(ExcepSqrt)                     \
  X(ExcepSinCos)                   \
  X(ExcepTangent)                  \
  X(ExcepArcSinCos)                \
  X(ExcepHypSinCos)                \
  X(ExcepAssertion)                \
  X(ExcepNilAccess)                \
  X(ExcepFloatingInvalidOp)        \
  X(ExcepOSOpen)                   \
  X(ExcepOSCreate)                 \
  X(ExcepOSRead)                   \
  X(ExcepOSPosition)               \
  X(ExcepIncorrectVersion)         \
  X(ExcepSupplyError)              \
  X(ExcepStringSizeError)          \
  X(ExcepSetSizeError)             \
  X(ExcepLastQualifier)

using ExceptionCode = uint8_t;
using ExceptionQualifier = uint8_t;

#define RT_DECLARE_CODE(name, parent) name,
enum : ExceptionCode { RT_EXCEPTION_CODES(RT_DECLARE_CODE) kExceptionCodeCount };
#undef RT_DECLARE_CODE

#define RT_DECLARE_QUALIFIER(name) name,
enum : ExceptionQualifier { RT_EXCEPTION_QUALIFIERS(RT_DECLARE_QUALIFIER) kExceptionQualifierCount };
#undef RT_DECLARE_QUALIFIER

inline constexpr ExceptionCode kMaxExceptionCode = kExceptionCodeCount - 1;            // 68
inline constexpr ExceptionQualifier kMaxExceptionQualifier = kExceptionQualifierCount - 1;  // 59
inline constexpr ExceptionCode kExceptionListEnd = 255;  // ends a handler's list of codes

// The qualifier word: qualifier in the low byte, severity in the high byte.
constexpr uint16_t QualifierWord(ExceptionQualifier qualifier, uint8_t severity) {
  return static_cast<uint16_t>(qualifier | (severity << 8));
}

// Entry c is the parent of code c.
extern const uint8_t ExceptionParents[kExceptionCodeCount];

// Length-prefixed names, back to back: first "?" (any out-of-range value),
// then the name of value 0, 1, 2, ...
extern const uint8_t* const ExceptionNames;
extern const uint8_t* const QualifierNames;

// Every name of both tables but "?" starts with "Excep", which messages
// leave out.
inline constexpr uint32_t kNamePrefixLength = 5;

// True when `code` is `ancestor` or descends from it.
bool ExceptionIsA(ExceptionCode ancestor, const void* record);
bool CodeIsA(ExceptionCode ancestor, ExceptionCode code);

struct EnumName {
  const uint8_t* characters;
  uint8_t length;
};

// The name of value `index` in a names table whose largest index is
// `maxIndex`; "?" for an index above it.
EnumName LookupEnumName(const uint8_t* table, uint32_t maxIndex, uint32_t index);

// Kind (ExcepLanguage, ExcepSystem or ExcepUser for user-defined) and, for a
// language code, category of a code.
ExceptionCode KindOf(ExceptionCode code);
ExceptionCode CategoryOf(ExceptionCode code);

}  // namespace rt
