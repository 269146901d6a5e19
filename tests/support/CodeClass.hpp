// A small class for the tests of the Code and Details tabs: a method whose
// code holds every kind of operand the listing maps to bytes (a
// tableswitch with padding, a wide iinc), an exception table with
// overlapping ranges, a LineNumberTable and a StackMapTable; an abstract
// method; a method with malformed code; class attributes kept as raw
// bytes (NestMembers, one without a decoder, one that does not decode).
#ifndef QUILLON_TESTS_CODECLASS_HPP
#define QUILLON_TESTS_CODECLASS_HPP

#include "ClassFileBuilder.hpp"

// The code of c/Code.run(I)V, offset by offset:
//    0: iload_1
//    1: tableswitch, padding at 2 and 3, default 30, 0 -> 24, 1 -> 30
//   24: wide iinc 1, 5
//   30: return
// Its exception table: [0,24) -> 30 catch c/Failure; [24,30) -> 30 any;
// [1,30) -> 30 any. Its line numbers: 0 -> 10, 3 -> 12 (inside the
// tableswitch), 24 -> 11.
ByteVector codeClass();

// A class whose code has operands that lead somewhere, and some that look
// as if they did. c/Links.run(I)V, offset by offset:
//    0: ldc "h\u00e9llo" (a character of two bytes in the comment)
//    2: invokestatic c/Links.helper()V
//    5: goto 8
//    8: iload_1
//    9: lookupswitch, default 36, 1 -> 37, 5 -> 36
//   36: nop
//   37: goto 3 (inside the invokestatic: no instruction begins there)
//   40: ldc #99 (no such entry)
//   42: return
// c/Links.broken()V: 0: goto 4; 3: an unknown opcode; 4: nop, never decoded.
// c/Links.helper()V: 0: return.
ByteVector linkClass();

#endif
