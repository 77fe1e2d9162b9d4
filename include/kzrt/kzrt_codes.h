/* The exception codes and qualifiers, shared by compiled code and the
   runtime.  A code's number is its position in the list; the second field
   is the code of its parent in the tree of kinds and categories.  The
   qualifiers are numbered the same way.  Valid C and C++. */
#ifndef KZRT_KZRT_CODES_H
#define KZRT_KZRT_CODES_H

/* name, parent */
#define KZ_EXCEPTION_CODES(X) \
  X(ExcepPredefined, 0)            \
  X(ExcepLanguage, 0)              \
  X(ExcepSystem, 0)                \
  X(ExcepUser, 0)                  \
  X(ExcepAccess, 1)                \
  X(ExcepAssignment, 1)            \
  X(ExcepBindUnbind, 1)            \
  X(ExcepControl, 1)               \
  X(ExcepFile, 1)                  \
  X(ExcepFormat, 1)                \
  X(ExcepNonstatic, 1)             \
  X(ExcepNumeric, 1)               \
  X(ExcepVariants, 1)              \
  X(ExcepOther, 1)                 \
  X(ExcepArrayIndex, 4)            \
  X(ExcepStringIndex, 4)           \
  X(ExcepSubstring, 4)             \
  X(ExcepPointer, 4)               \
  X(ExcepField, 4)                 \
  X(ExcepRefUndefined, 4)          \
  X(ExcepRefExists, 4)             \
  X(ExcepOrdinalValue, 5)          \
  X(ExcepStringOverflow, 5)        \
  X(ExcepSetOverflow, 5)           \
  X(ExcepStructuredValue, 5)       \
  X(ExcepNonbindable, 6)           \
  X(ExcepAlreadyBound, 6)          \
  X(ExcepFileType, 6)              \
  X(ExcepIncomplete, 6)            \
  X(ExcepCASE, 7)                  \
  X(ExcepGOTO, 7)                  \
  X(ExcepUndefinedFile, 8)         \
  X(ExcepIncorrectMode, 8)         \
  X(ExcepUndefinedBuffer, 8)       \
  X(ExcepDirectAccess, 8)          \
  X(ExcepReadOnly, 8)              \
  X(ExcepAtEndOfFile, 8)           \
  X(ExcepInputInteger, 9)          \
  X(ExcepInputNumber, 9)           \
  X(ExcepTotalWidth, 9)            \
  X(ExcepFracDigits, 9)            \
  X(ExcepReadstr, 9)               \
  X(ExcepWritestr, 9)              \
  X(ExcepTypeMismatch, 10)         \
  X(ExcepSubrange, 10)             \
  X(ExcepEmptyDomain, 10)          \
  X(ExcepActualDiscriminant, 10)   \
  X(ExcepParameterType, 10)        \
  X(ExcepResultType, 10)           \
  X(ExcepNotConformable, 10)       \
  X(ExcepIntegerOverflow, 11)      \
  X(ExcepFloatingOverflow, 11)     \
  X(ExcepFloatingUnderflow, 11)    \
  X(ExcepIllegalValue, 11)         \
  X(ExcepPrecision, 11)            \
  X(ExcepFixedVariant, 12)         \
  X(ExcepSchematicVariant, 12)     \
  X(ExcepDisposeVariant, 12)       \
  X(ExcepDate, 13)                 \
  X(ExcepResultUndefined, 13)      \
  X(ExcepLocalExtension, 13)       \
  X(ExcepAccessViolation, 2)       \
  X(ExcepStackOverflow, 2)         \
  X(ExcepAllocationFailure, 2)     \
  X(ExcepOSFailure, 2)             \
  X(ExcepInitialization, 2)        \
  X(ExcepTermination, 2)           \
  X(ExcepThreads, 2)               \
  X(ExcepLocalLimit, 2)

/* Each entry has one argument, since qualifiers form no tree, and an includer passes a macro as X
   to turn the list into an enum or a table. Position gives the number, from ExcepNoQualifier at 0
   to ExcepLastQualifier at 59, so a name inserted in the middle renumbers those after it, and code
   compiled against the old numbers would then report the wrong qualifier. The number fills the low
   byte of a qualifier word, below the severity, so it must stay under 256: ExcepDivZero is 36, hex
   24, and with severity 1 makes the word hex 0124. */
#define KZ_EXCEPTION_QUALIFIERS(X) \
  X(ExcepNoQualifier)         \
  X(ExcepVariableAccess)      \
  X(ExcepFunctionAccess)      \
  X(ExcepConstantAccess)      \
  X(ExcepAssignStatement)     \
  X(ExcepValueParameter)      \
  X(ExcepInputValue)          \
  X(ExcepControlVariable)     \
  X(ExcepBind)                \
  X(ExcepUnbind)              \
  X(ExcepBinding)             \
  X(ExcepFileTooLong)         \
  X(ExcepExtend)              \
  X(ExcepPut)                 \
  X(ExcepUpdate)              \
  X(ExcepReset)               \
  X(ExcepRewrite)             \
  X(ExcepGet)                 \
  X(ExcepSeekWrite)           \
  X(ExcepSeekRead)            \
  X(ExcepSeekUpdate)          \
  X(ExcepReadText)            \
  X(ExcepReadNonText)         \
  X(ExcepWriteText)           \
  X(ExcepWriteNonText)        \
  X(ExcepReadln)              \
  X(ExcepWriteln)             \
  X(ExcepPage)                \
  X(ExcepEof)                 \
  X(ExcepEoln)                \
  X(ExcepEmpty)               \
  X(ExcepPosition)            \
  X(ExcepLastPosition)        \
  X(ExcepNonDigit)            \
  X(ExcepExceedsLimit)        \
  X(ExcepInputFormat)         \
  X(ExcepDivZero)             \
  X(ExcepModZeroNeg)          \
  X(ExcepStarStar)            \
  X(ExcepPowZeroNeg)          \
  X(ExcepTruncRound)          \
  X(ExcepExp)                 \
  X(ExcepLn)                  \
  X(ExcepSqrt)                \
  X(ExcepSinCos)              \
  X(ExcepTangent)             \
  X(ExcepArcSinCos)           \
  X(ExcepHypSinCos)           \
  X(ExcepAssertion)           \
  X(ExcepNilAccess)           \
  X(ExcepFloatingInvalidOp)   \
  X(ExcepOSOpen)              \
  X(ExcepOSCreate)            \
  X(ExcepOSRead)              \
  X(ExcepOSPosition)          \
  X(ExcepIncorrectVersion)    \
  X(ExcepSupplyError)         \
  X(ExcepStringSizeError)     \
  X(ExcepSetSizeError)        \
  X(ExcepLastQualifier)

#endif
