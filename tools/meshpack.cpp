// meshpack: builds a mesh file from a readable description, for the demo disc and for tests.
//
// usage: meshpack INPUT OUTPUT
//
// The description is line based. "#" starts a comment, words are separated by blanks, numbers are
// decimal or 0x-hexadecimal, colours are 0xAARRGGBB words. Blocks end with "end".
//
//   mesh NAME                  the mesh's name
//   header shadow N | bare     the header's shadow-volume word N, or no header at all (default: a
//                              header without the word)
//   bounds auto | qx qy qz qw cx cy cz dx dy dz dw
//                              the mesh's box: rotation, centre, half sizes and a fourth value;
//                              auto (the default) is the axis-aligned box of every vertex placed
//                              through the model tree, fourth value 1
//   extra TAG [HEX...]         a chunk after the mesh, for the loading context
//   chunk TAG [HEX...]         a raw chunk: at the top level written where it stands, in a model or a
//                              segment after the block's own chunks; each HEX word is whole bytes
//
//   material                   the next material (numbered from 0)
//     name NAME | colour r g b a | second r g b a | param p | attributes N
//     texture STAGE NAME       stage 0 to 9
//   end
//
//   model [NAME]               a node; models are written in order, parents first
//     type static|skin|cloth|constraint|N
//     parent NAME              the parent's name (none: the node hangs under the mesh's root)
//     parn NAME                the same in its container form
//     flags N | position x y z | rotation x y z w | scale x y z
//     bounds auto|none|qx qy qz qw cx cy cz dx dy dz
//                              the geometry's box (auto: the box of the model's own vertices)
//     envelopes N...           bone envelope indices
//     segment [gseg]           a segment, in the second layout with "gseg"
//       material N
//       p x y z [w]            one vertex (all vertices 3 or all 4 components)
//       n x y z                one normal
//       uvK u v                one pair of UV set K (0 to 9)
//       c COLOUR | l COLOUR    one diffuse / lighting colour
//       w b0 w0 b1 w1 b2 w2 b3 w3   one vertex's four bone indices and weights
//       diffuse COLOUR | lighting COLOUR   one colour for every vertex
//       tris i...              triangle list indices (a multiple of 3)
//       strip i...             one strip; its first two indices carry the strip marker
//       box cx cy cz hx hy hz [bone N]
//                              an axis-aligned box of that centre and half sizes: 24 vertices
//                              with normals and UV set 0, 12 triangles; with "bone N" every vertex
//                              is weighted wholly to bone N
//       shadow                 write the positions and quads as one shadow chunk
//       quad a b c d           a shadow quad
//     end
//     cloth
//       particle x y z | fixed i... | triangle a b c | render i... | uv u v
//       edge particle next twin | bend a b
//       volume kind object radius r0 r1 m0 ... m15
//     end
//   end
//
//   light point|spot|directional
//     name NAME | colour r g b a | position x y z | target x y z | direction x y z | range r
//     angles a b
//   end
//
//   camera [NAME]              a camera animation, frames 1/30 s apart (a "CAMR" chunk holding
//                              "ANIM"); NAME at most 31 characters
//     frame x y z qx qy qz qw fov   one keyframe: position, rotation and field of view (radians)
//   end
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/os/HostFile.h"
#include "tools/DescriptionLineReader.h"
#include "tools/MeshDescription.h"

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: meshpack INPUT OUTPUT\n");
        return 2;
    }
    std::string text;
    if (!textdesc::ReadText("meshpack", argv[1], text)) return 1;
    std::istringstream in(text);
    meshdesc::Mesh mesh;
    if (!meshdesc::Parse(argv[1], in, mesh)) return 1;
    // A file of nothing but its header would be written, and never load.
    if (mesh.items.empty() && mesh.materials.empty()) {
        std::fprintf(stderr, "meshpack: %s describes no material, model, light or chunk; nothing written\n",
                     argv[1]);
        return 1;
    }
    if (mesh.bare && !mesh.extras.empty()) {
        std::fprintf(stderr, "meshpack: %s: extra chunks need the header\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes = meshdesc::Write(mesh);
    std::string error;
    if (!host::os::WriteHostFile(argv[2], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "meshpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
