// animpack: builds a skeleton or animation file (or one holding both) from a readable description,
// for the demo disc and for tests.
//
// usage: animpack INPUT OUTPUT
//
// The description is line based. "#" starts a comment, words are separated by blanks, numbers are
// decimal or 0x-hexadecimal. Blocks end with "end". The file is one "HEDR" chunk holding a chunk for
// each top-level block or chunk line, in the order they stand.
//
//   skeleton [SKEL|SKL2]       the effector chunk, "SKL2" unless named ("SKEL" binds link effectors
//                              to the parent of their node)
//     effector NAME KIND [upper L] [lower L] [bend K]
//                              one end effector driving the node NAME; KIND free, single, double or
//                              a number; link lengths and bend factor default to 0
//   end
//   animation [ANIM|ANM2] [KFRM|KFR2|KFR3]
//                              the animation chunk ("ANIM" and "KFR2" unless named): its cycles and
//                              the keys of every bone, bones in the skeleton's effector order
//     cycle NAME FIRST LAST [rate R] [mode M]
//                              a cycle over frames FIRST..LAST of the timeline; rate in frames per
//                              second (30), mode 0 or not 0 (1); names up to 63 characters
//     bone NAME KIND           the keys of the bone driving node NAME; KIND as an effector's
//       key FRAME X Y Z PITCH YAW ROLL      ("KFRM") position and angles in radians
//       key FRAME X Y Z QX QY QZ QW         ("KFR2") position and rotation quaternion
//       position FRAME X Y Z                ("KFR3") a position key
//       rotation FRAME QX QY QZ QW          ("KFR3") a rotation key
//     end                      keys in ascending frame order; every bone needs a position and a
//                              rotation key on each cycle's first frame
//   end
//   blend [BLND|BLN2]          the blend chunk ("BLND" unless named): weights of cycles per bone
//     bone NAME CYCLE WEIGHT [CYCLE WEIGHT...]
//   end
//   chunk TAG [HEX...]         a raw chunk of the header; each HEX word is whole bytes
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/os/HostFile.h"
#include "tools/AnimDescription.h"
#include "tools/DescriptionLineReader.h"

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: animpack INPUT OUTPUT\n");
        return 2;
    }
    std::string text;
    if (!textdesc::ReadText("animpack", argv[1], text)) return 1;
    std::istringstream in(text);
    animdesc::Description description;
    if (!animdesc::Parse(argv[1], in, description)) return 1;
    // A file of nothing but an empty "HEDR" chunk would be written, and never load.
    if (description.items.empty()) {
        std::fprintf(stderr,
                     "animpack: %s describes no skeleton, animation, blend or chunk; nothing written\n",
                     argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes = animdesc::Write(description);
    std::string error;
    if (!host::os::WriteHostFile(argv[2], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "animpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
