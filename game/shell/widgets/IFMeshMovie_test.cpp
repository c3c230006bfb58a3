// Meshes placed on their last part's origin, and movie objects sharing the player system.
#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/scene/objects/KedoObject.h"
#include "game/shell/widgets/IFMesh.h"
#include "game/shell/widgets/IFMovie.h"
#include "platform/movie/Movie.h"

#include <gtest/gtest.h>

namespace {

// Covers both results of IFMeshOrigin: zero for a root without children, and the last child's
// inverse translation otherwise.
TEST(IFMeshTest, MeshSitsOnItsLastPartsOriginOrItsOwnWithoutParts) {
    KedoStartup::InitEngine();
    auto* rootObject = new (true) KedoObject("root");
    KedoObject& root = *rootObject;
    const KedoVector3 bare = IFMeshOrigin(root, "bare.msh");
    EXPECT_EQ(bare.x, 0);
    EXPECT_EQ(bare.y, 0);
    EXPECT_EQ(bare.z, 0);

    // A decoy: choosing this child by mistake would give y -9 instead of -2.
    auto* first = new (true) KedoObject("first");
    first->SetPosition(KedoVector3(9, 9, 9));
    auto* last = new (true) KedoObject("last");
    last->SetPosition(KedoVector3(1, 2, 3));
    // A quarter turn about y: the inverse's translation is the position turned back.
    last->SetRotation(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    // The order of attaching matters, since the function walks to the end of the sibling list.
    first->Attach(rootObject);
    last->Attach(rootObject);
    // The tree keeps its own references, so the children can still be used after these are given
    // up.
    first->Release();
    last->Release();
    const KedoMatrix inverse = last->GetObjectMatrix().Inverse();
    const KedoVector3 origin = IFMeshOrigin(root, "figure.msh");
    // x and z depend on the direction of the turn, so they are compared with the inverse itself. A
    // turn about y leaves y alone, so its value is known by hand: -2.
    EXPECT_FLOAT_EQ(origin.x, inverse.position.x);
    EXPECT_FLOAT_EQ(origin.z, inverse.position.z);
    EXPECT_NEAR(origin.y, -2.0f, 1e-5f);
    // The last part's origin lands on the mesh's.
    const KedoVector4 p = inverse.TransformVector(KedoVector4(1, 2, 3, 1));
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    rootObject->Release();
}

// A player that writes down its calls.
class LogPlayer : public Movie {
public:
    // The log is held by reference and must outlive the player, since destroying a movie object
    // may still log DoneSys.
    explicit LogPlayer(std::vector<std::string>& log) : mLog(log) {}
    int InitSys(KedoVideo*, KedoCamera*) override { return Note("InitSys"); }
    int DoneSys() override { return Note("DoneSys"); }
    int Open(const char* name, int) override { return Note(std::string("Open ") + name); }
    int Close() override { return Note("Close"); }
    int Draw(unsigned long x, unsigned long y, unsigned long w, unsigned long h, float) override {
        // The rectangle is logged but not the alpha.
        return Note("Draw " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                    std::to_string(h));
    }
    int Play() override { return Note("Play"); }
    int Stop() override { return 0; }
    int Pause() override { return 0; }
    int SkipFrame() override { return 0; }
    bool IsDone() override { return false; }
    int SetVolume(float) override { return 0; }
    // Width and height differ, so swapping them would show.
    int GetDimensions(unsigned long& w, unsigned long& h) override {
        w = 320;
        h = 240;
        return 0;
    }
    int DecompressFrame() override { return 0; }
    int DrawFrame(unsigned long, unsigned long, unsigned long, unsigned long, float) override { return 0; }

private:
    int Note(const std::string& what) {
        mLog.push_back(what);
        return 0;
    }
    std::vector<std::string>& mLog;
};

// At namespace scope because sMakePlayer is a plain function pointer, and a lambda that captures a
// local log could not convert to it.
std::vector<std::string> gLog;

// Only movie objects that made a player count: one never initialised leaves the count alone, and
// the player system is shut down once, with the last owner.
TEST(IFMovieTest, OnlyOwnersCountAndTheLastShutsThePlayersDown) {
    // Must be set before the first Init, which is where a player is made.
    IFMovie::sMakePlayer = []() -> Movie* { return new LogPlayer(gLog); };
    gLog.clear();
    auto* a = new IFMovie;
    auto* b = new IFMovie;
    auto* never = new IFMovie;
    a->Init("intro", 0, false);
    // A second Init on the same object keeps its player, so three calls make a count of 2.
    a->Init("again", 1, false);
    b->Init("logo", 0, false);
    EXPECT_EQ(IFMovie::sMovieCounter, 2);
    delete never;
    EXPECT_EQ(IFMovie::sMovieCounter, 2);
    delete a;
    EXPECT_EQ(IFMovie::sMovieCounter, 1);
    // Two players were set up, and deleting the first owner has not logged DoneSys.
    const std::vector<std::string> made = {"InitSys", "InitSys"};
    EXPECT_EQ(gLog, made);
    delete b;
    EXPECT_EQ(IFMovie::sMovieCounter, 0);
    EXPECT_EQ(gLog.back(), "DoneSys");
    // The maker is static and would otherwise carry over into other tests.
    IFMovie::sMakePlayer = nullptr;
}

TEST(IFMovieTest, EnteringOpensAndTakesTheMoviesSizeForMinusOne) {
    IFMovie::sMakePlayer = []() -> Movie* { return new LogPlayer(gLog); };
    gLog.clear();
    {
        // The inner scope ends the movie's life, so that DoneSys is in the log before the
        // comparison.
        IFMovie movie;
        // Qualified because IFMovie::Init hides the base's. Width is left to the movie and height
        // is given, so both branches of Enter are covered.
        movie.IFObject::Init("movie", true, 320, 240, -1, 100);
        movie.Init("intro", 1, false);
        const std::string longName(100, 'm');
        // 100 characters are cut to 63, leaving room for the terminator in the buffer of 64.
        movie.Init(longName.c_str(), 1, false);
        EXPECT_EQ(std::string(movie.mFile), std::string(63, 'm'));
        // Puts the short name back, which is the one Enter must open.
        movie.Init("intro", 1, false);
        movie.Enter();
        EXPECT_EQ(movie.mW, 320);
        EXPECT_EQ(movie.mH, 100);
        movie.Render();
        movie.Exit();
    }
    // The rectangle is centred on (320, 240): 320 - 320 / 2 = 160 and 240 - 100 / 2 = 190. InitSys
    // appears once despite three Init calls.
    const std::vector<std::string> calls = {"InitSys", "Open intro", "Play", "Draw 160 190 320 100",
                                            "Close",   "DoneSys"};
    EXPECT_EQ(gLog, calls);
    IFMovie::sMakePlayer = nullptr;
}

} // namespace
