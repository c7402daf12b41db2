#pragma once
// The emotion scope's tables written out by hand, in the notation the game's
// designers keep them in, for the test that compares the built-in tables
// with it value by value.
//
//   testimony <scope> <index> <statements> <pointing> <caption> <backlog base>
//   scope <scope> <testimony count, terminator counted>
//   statements <scope> <testimony>: insert/msgNo/imageNo/sceneNo/levels [answerEmotion N] [answerPiece N]; ...
//       (levels: four digits, emotions 0-3)
//   file <scope> <archive> <image GUI> <statement messages> <font> <speaker>
//   image <scope> <picture> [<id> <name> <message>]...   (the pieces in order; "-" none)
namespace kxtest {

inline constexpr const char* kKokoroScopeListing = R"(
testimony 1 0 6 0 0 0
testimony 1 1 5 0 0 6
testimony 1 2 1 0 0 0
testimony 2 0 4 0 1 11
testimony 2 1 6 0 1 15
testimony 2 2 7 0 1 21
testimony 2 3 7 1 2 28
testimony 3 0 4 1 2 35
testimony 3 1 3 0 1 39
testimony 3 2 6 0 1 42
testimony 4 0 4 0 0 48
testimony 4 1 7 1 3 52
testimony 4 2 1 0 0 0
testimony 4 3 6 0 0 59
testimony 4 4 1 0 0 0
scope 0 0
scope 1 4
scope 2 5
scope 3 4
scope 4 6
statements 1 0: 0/0/0/0/0030; 0/1/1/0/0030; 0/2/2/0/0000; 0/3/2/100/0013; 0/4/3/0/0010; 0/5/3/0/1010 answerEmotion 0
statements 1 1: 0/6/0/0/0030; 0/7/1/0/0030; 0/8/2/100/0000; 1/9/3/0/0013; 0/10/4/0/0010
statements 1 2: 1/-1/4/0/0000
statements 2 0: 0/0/0/0/2000; 0/1/1/0/2000; 0/2/1/0/1000; 0/3/2/0/0030 answerEmotion 3
statements 2 1: 0/4/0/0/2000; 0/5/1/0/2000; 0/6/1/0/1000; 1/7/2/0/0000; 0/8/2/200/0100 answerEmotion 1; 0/9/3/0/0032
statements 2 2: 0/10/0/0/2000; 0/11/1/0/2000; 0/12/1/0/1000; 0/13/2/300/0000; 1/14/2/300/0100; 0/15/2/500/0022; 1/16/3/0/0023 answerEmotion 3
statements 2 3: 0/17/0/0/0400; 0/18/1/0/0040; 0/19/1/0/0040; 0/20/2/300/0004; 0/21/2/400/0400; 0/22/2/500/0004; 0/23/3/100/0040 answerPiece 32
statements 3 0: 0/0/0/0/0040; 0/1/0/100/0040 answerPiece 2; 0/2/1/0/0040; 0/3/1/100/0040
statements 3 1: 1/4/0/100/0000; 0/5/2/0/0000; 1/6/1/100/0000
statements 3 2: 0/7/0/200/0033; 1/8/2/0/0033; 0/9/1/300/0033; 0/10/1/400/0022; 0/11/1/500/0000; 0/12/3/0/1031 answerEmotion 0
statements 4 0: 0/0/0/0/0010; 0/1/0/100/0022; 0/2/1/0/0033 answerEmotion 3; 0/3/2/0/0032 answerEmotion 3
statements 4 1: 0/4/1/0/0044; 0/5/0/100/0044; 1/6/0/100/0044; 0/7/3/0/0044; 0/8/4/0/0044 answerPiece 40; 0/9/4/100/0044 answerPiece 40; 0/10/5/0/0044
statements 4 2: 1/-1/4/100/0000
statements 4 3: 0/11/1/0/0000; 0/12/0/100/0000; 0/13/3/0/0000; 0/14/4/100/0000; 0/15/4/200/0000; 1/16/5/0/0000
statements 4 4: 1/-1/4/200/0000
file 0 - - - - 0
file 1 archive\kokoro_0100_jpn UI\3_mg\32_kokoro\kokoro_image0100_KW2 msg\kokoro_0100_jpn UI\0_system\00_font\kokoro\font_kokoro0100 41
file 2 archive\kokoro_0300_jpn UI\3_mg\32_kokoro\kokoro_image0300_KW2 msg\kokoro_0300_jpn UI\0_system\00_font\kokoro\font_kokoro0300 49
file 3 archive\kokoro_0301_jpn UI\3_mg\32_kokoro\kokoro_image0301_KW2 msg\kokoro_0301_jpn UI\0_system\00_font\kokoro\font_kokoro0301 53
file 4 archive\kokoro_0400_jpn UI\3_mg\32_kokoro\kokoro_image0400_KW2 msg\kokoro_0400_jpn UI\0_system\00_font\kokoro\font_kokoro0400 57
file 5 - - - - 0
image 1 image0 0 A 50
image 1 image1 10 B 51 11 C 52
image 1 image2 20 D 53 21 E 54 22 F 55
image 1 image3 30 G 56
image 1 image4 40 H 57 41 I 58
image 2 image0 0 A 59 1 B 60
image 2 image1 10 C 61 11 D 62
image 2 image2 20 E 63 21 F 64 22 G 65 23 H 66
image 2 image3 30 I 67 31 J 68 32 K 69 33 L 70 34 M 71 35 N 72
image 3 image0 0 A 73 1 B 74 2 C 75
image 3 image1 10 D 76
image 3 image2 20 E 77 21 F 78 22 G 79
image 3 image3 30 H 80
image 4 image0 0 A 81 1 B 82 2 C 83 3 D 84 4 E 85
image 4 image1 10 F 86 11 G 87 12 H 88 13 I 89
image 4 image2
image 4 image3 30 L 90
image 4 image4 40 M 91 41 N 92
image 4 image5 50 Q 93 51 R 94 52 S 95
)";

}  // namespace kxtest
