/*
 * Drives the sound engine with a script held in a string and a table of sample names, then checks
 * what it made of them: descriptions, sounds, categories, ducking and listener factors. The plain
 * tests at the top need no engine; the fixture tests call Start first and then read the engine's
 * counts. Most lookups follow one path: a name is cut to its stem, the stem is hashed without
 * regard to case, and the hash finds a description from which a sound is made or taken from the
 * cache.
 */
#include "platform/sound/SoundEngine.h"

#include <cstring>
#include <string>

#include "engine/core/KedoCRC.h"
#include "platform/sound/SoundTestSupport_test.h"

using namespace soundtest;

namespace {

// The base that most scripts below start from. The ducking tests use "vo" as the source and
// "non-vo" as the target, so a script without this prefix has to declare them itself.
const char* kCategories = "category(\"non-vo\", 1.0, \"root\");\n"
                          "category(\"vo\", 1.0, \"root\");\n";

// The stem ends at the first dot after the last slash, not at the last dot: "a/b/c.d.e" gives "c",
// not "c.d". When the dot or the end of the string follows at once, the key is empty but never
// null.
TEST(SoundEngineStripName, KeyIsTheStemAfterTheLastSlash) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"data/sounds/Boom.WAV", "Boom"},
        {"boom", "boom"},
        {"a/b/c.d.e", "c"},
        {"dir/", ""},
        {".hidden", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(SoundEngine::StripName(c.name), c.key) << c.name;
    // StripName keeps the case of the stem ("Boom" above), so it is the CRC that makes "BOOM" and
    // "boom" the same key.
    EXPECT_EQ(CalcLowerCRC(SoundEngine::StripName("x/BOOM.wav"), 0), CalcLowerCRC("boom", 0));
}

TEST(SoundEngineStripName, LongStemsAreCutAt99Characters) {
    // 98 and 99 pass whole, 100 is the first length to be cut and 5000 is far beyond the limit.
    // Both ends of a stem are tried: the end of the string and a dot.
    for (std::size_t n : {98u, 99u, 100u, 5000u}) {
        std::string name = "dir/" + std::string(n, 'k');
        const char* key = SoundEngine::StripName(name.c_str());
        EXPECT_EQ(std::strlen(key), n < 99 ? n : 99u) << n;
        std::string withDot = std::string(n, 'k') + ".wav";
        EXPECT_EQ(std::strlen(SoundEngine::StripName(withDot.c_str())), n < 99 ? n : 99u) << n;
    }
}

TEST(SoundEngineDestroy, WithoutEngineReturnsFalse) {
    // The checks below mean nothing if an earlier test left an engine behind, so the test stops
    // here in that case.
    ASSERT_EQ(SoundEngine::sInstance, nullptr);
    EXPECT_FALSE(SoundEngine::Destroy());
    EXPECT_EQ(SoundEngine::GetSound("boom", false, true), nullptr);
    EXPECT_EQ(SoundEngine::CreateQueue(), nullptr);
}

class SoundEngineTest : public SoundTest {};

TEST_F(SoundEngineTest, CachedLookupsShareOneSoundAndCountReferences) {
    Start(std::string(kCategories) + "sound(\"boom\") { file(\"boom_a\"); }\n", {{"boom_a", 1.0f}});
    Sound* a = SoundEngine::GetSound("data/Boom.wav", false, true);
    ASSERT_NE(a, nullptr);
    // Only the rise by one is checked, so the test does not depend on how many references the
    // engine itself keeps.
    const int refs = a->GetRefCount();
    // Directory, extension and case all differ from the first request, yet both names come down to
    // the same key.
    Sound* b = SoundEngine::GetSound("BOOM", false, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), refs + 1);
    EXPECT_EQ(engine->GetCachedSoundCount(), 1);

    a->Release();
    b->Release();
}

TEST_F(SoundEngineTest, UncachedLookupsMakeNewSounds) {
    Start(std::string(kCategories) + "sound(\"boom\") { file(\"boom_a\"); }\n", {{"boom_a", 1.0f}});
    Sound* a = SoundEngine::GetSound("boom", false, false);
    Sound* b = SoundEngine::GetSound("boom", false, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Sounds made with the last argument false are not entered in the cache, which is why the
    // second request could not find the first one's sound.
    EXPECT_EQ(engine->GetCachedSoundCount(), 0);
    a->Release();
    b->Release();
}

TEST_F(SoundEngineTest, UnknownNameYieldsNullAndLeavesNoDescription) {
    Start(kCategories, {{"known", 1.0f}, {"other", 1.0f}});
    const int descs = engine->GetDescCount();
    EXPECT_EQ(SoundEngine::GetSound("nothing_like_it", false, true), nullptr);
    // A failed lookup must leave the count as it was, or every misspelt name would add a
    // description.
    EXPECT_EQ(engine->GetDescCount(), descs);

    // A bare sample name leaves a one-sample description that the next request reuses.
    Sound* s = SoundEngine::GetSound("known", false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(engine->GetDescCount(), descs + 1);
    Sound* again = SoundEngine::GetSound("KNOWN", false, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(engine->GetDescCount(), descs + 1);
    EXPECT_EQ(again->GetDesc(), s->GetDesc());
    // No sound block mentions "known", so its description is made from the sample alone, with
    // weight and volume 1.0.
    EXPECT_EQ(s->GetDesc()->GetWeights()[0], 1.0f);
    EXPECT_EQ(s->GetDesc()->volume, 1.0f);
    s->Release();
    again->Release();

    // A directory and an extension find the description of the bare stem...
    Sound* viaDir = SoundEngine::GetSound("dir/Known.wav", false, false);
    ASSERT_NE(viaDir, nullptr);
    EXPECT_EQ(viaDir->GetDesc(), s->GetDesc());
    viaDir->Release();
    // ...but a description made for such a name is named by the full name, so it is made again on
    // every request.
    for (int i = 0; i < 2; ++i) {
        Sound* withDir = SoundEngine::GetSound("dir/other.wav", false, false);
        ASSERT_NE(withDir, nullptr);
        // "known" accounts for the first added description, and each pass adds one: descs + 2 when
        // i is 0, descs + 3 when i is 1.
        EXPECT_EQ(engine->GetDescCount(), descs + 2 + i);
        withDir->Release();
    }
}

TEST_F(SoundEngineTest, SampleNamesOfAnyLengthAreSafe) {
    // The script's tokens stop at 255 bytes; names through GetSound have no limit.
    const std::string longName(250, 'q');
    // Both names begin with the same 99 characters and so share a key, but only the 250 characters
    // of longName fit in a script token.
    const std::string huge(4000, 'q');
    Start(std::string(kCategories) + "sound(\"" + longName + "\") { file(\"" + longName + "\"); }\n",
          {{std::string(99, 'q'), 1.0f}});
    EXPECT_EQ(engine->GetDescCount(), 1);
    // The key is the first 99 characters, which names the sample; the description's full name
    // never equals it, so the sound comes from a one-sample description.
    Sound* s = SoundEngine::GetSound(huge.c_str(), false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSampleCount(), 1);
    s->Release();
    // The 300 characters are cut to 99 as well; no sample has that name, so the answer is null.
    EXPECT_EQ(SoundEngine::GetSound(("x/" + std::string(300, 'z') + ".wav").c_str(), false, true), nullptr);
}

TEST_F(SoundEngineTest, CategoriesAttachToTheirParentOrTheRoot) {
    Start(std::string(kCategories) + "category(\"sfx\", 0.5, \"non-vo\");\n"
                                     "category(\"orphan\", 0.25, \"no-such-parent\");\n"
                                     "category(\"weapons\", 0.5, \"sfx\");\n");
    SoundCategory* weapons = SoundCategory::Find("weapons");
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(weapons->GetParent(), SoundCategory::Find("sfx"));
    // Volumes multiply up the chain of parents: 0.5 of "weapons" times 0.5 of "sfx" times 1.0 of
    // "non-vo" gives 0.25.
    EXPECT_FLOAT_EQ(weapons->GetEffectiveVolume(), 0.25f);
    SoundCategory* orphan = SoundCategory::Find("orphan");
    ASSERT_NE(orphan, nullptr);
    // An unknown parent does not cost the category its place: it can still be found by name and
    // hangs under the root.
    EXPECT_EQ(orphan->GetParent(), SoundCategory::sRoot);
}

TEST_F(SoundEngineTest, SoundOfAMissingCategoryPlaysUnderTheRoot) {
    // The script declares no category at all, so "nowhere" cannot be resolved, yet the sound must
    // still be made.
    Start("sound(\"lost\") { file(\"lost\"); category(\"nowhere\"); }\n", {{"lost", 1.0f}});
    Sound* s = SoundEngine::GetSound("lost", false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetCategory(), SoundCategory::sRoot);
    s->Release();
    // "non-vo" itself is missing too: the default category falls back the same way.
    Sound* plain = SoundEngine::GetSound("lost.wav", false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetCategory(), SoundCategory::sRoot);
    plain->Release();
}

TEST_F(SoundEngineTest, UnknownKeysAreIgnoredAtBothLevels) {
    Start(std::string(kCategories) + "whatever(1, 2, 3);\n"
                                     "sound(\"boom\") { file(\"boom\"); bogus(\"x\"); volume(0.5); }\n"
                                     "alsoUnknown() { sound(\"inner\") { file(\"boom\"); } }\n",
          {{"boom", 1.0f}});
    // Only "boom" counts. "inner" stands inside a block with an unknown key, and the block is
    // skipped with all it contains. Within "boom" only the unknown entry is passed over; the
    // volume after it is still read, hence the 0.5 below.
    EXPECT_EQ(engine->GetDescCount(), 1);
    ASSERT_NE(engine->FindDesc(CalcLowerCRC("boom", 0)), nullptr);
    EXPECT_FLOAT_EQ(engine->FindDesc(CalcLowerCRC("boom", 0))->volume, 0.5f);
}

TEST_F(SoundEngineTest, TheLastDuckingRecordCounts) {
    // "duckmmoijlmjkij", "fadedownmhlkkllihnj" and "fadeupnojnjnmklmj" carry the CRCs of the
    // ducking record's keys.
    Start(std::string(kCategories) +
          "category(\"music\", 0.5, \"non-vo\");\n"
          "duckmmoijlmjkij() { source(\"vo\"); target(\"non-vo\"); amount(0.2); }\n"
          "duckmmoijlmjkij() { source(\"vo\"); target(\"music\"); amount(0.4);"
          " fadedownmhlkkllihnj(7); fadeupnojnjnmklmj(9); }\n");
    // The values must all come from the second record: "music" instead of "non-vo", 0.4 instead of
    // 0.2.
    VolumeDampener* d = engine->GetDampener();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->target, SoundCategory::Find("music"));
    EXPECT_EQ(d->source, SoundCategory::Find("vo"));
    EXPECT_FLOAT_EQ(d->duckedVolume, 0.4f);
    EXPECT_EQ(d->fadeDownFrames, 7);
    EXPECT_EQ(d->fadeUpFrames, 9);
    // This is the target's level without ducking: 0.5 of "music" times 1.0 of its parent "non-vo",
    // not the 0.4 of the record.
    EXPECT_FLOAT_EQ(d->effectiveTargetVolume, 0.5f);
}

TEST_F(SoundEngineTest, MissingOrUnresolvedDuckingRecordDucksNothing) {
    // The first pass has no ducking record, the second has one whose source category does not
    // exist.
    for (const char* record : {"", "duckmmoijlmjkij() { source(\"absent\"); }\n"}) {
        // Each pass starts the engine anew within one test, so the engine, the categories and the
        // mounted disc of the pass before must go first.
        SoundEngine::Destroy();
        SoundCategory::Destroy();
        host::dvd::Unmount();
        Start(std::string(kCategories) + record + "sound(\"line\") { file(\"line\"); category(\"vo\"); }\n",
              {{"line", 1.0f}});
        Sound* s = SoundEngine::GetSound("line", false, false);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->IsDuckingSource());
        // In the next test this call begins the ducking; here it must leave no temporary volume on
        // "non-vo".
        s->PlayInit();
        s->PlayTerm();
        EXPECT_FALSE(SoundCategory::Find("non-vo")->HasTempVolume());
        s->Release();
    }
}

TEST_F(SoundEngineTest, DuckingSourceFadesTheTargetAndTheFirstStopRestoresIt) {
    // The ducking record is empty, so its defaults apply: the checks below find "vo" as the source
    // and "non-vo" as the target. The sound is in "speech", a child of "vo", to show that the
    // source covers its descendants.
    Start(std::string(kCategories) + "category(\"speech\", 1.0, \"vo\");\n"
                                     "duckmmoijlmjkij() { }\n"
                                     "sound(\"line\") { file(\"line\"); category(\"speech\"); }\n",
          {{"line", 1.0f}});
    Sound* s = SoundEngine::GetSound("line", false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsDuckingSource()); // below the source "vo"
    SoundCategory* target = SoundCategory::Find("non-vo");
    s->PlayInit();
    // A second start without a stop between. The single PlayTerm below must still end the ducking,
    // so starts and stops are not paired off.
    s->PlayInit();
    // The fade advances in UpdateCategory, which the test calls by hand; the tenth call finds the
    // volume at 0.63, down from 1.0.
    for (int i = 0; i < 10; ++i) target->UpdateCategory();
    EXPECT_FLOAT_EQ(target->GetVolume(), 0.63f);
    s->PlayTerm();
    // The temporary volume must be gone right after the stop, while the volume itself gets twenty
    // more updates to return to 1.0.
    EXPECT_FALSE(target->HasTempVolume());
    for (int i = 0; i < 20; ++i) target->UpdateCategory();
    EXPECT_FLOAT_EQ(target->GetVolume(), 1.0f);
    s->Release();
}

TEST_F(SoundEngineTest, IncludesNestButNeverLoopOrMultiply) {
    // One load names the file itself in another case, the other names the script that loaded it.
    // Both are refused with a message, and reading goes on: "one" stands after the load of this
    // file and is still found.
    Put("more.ssc", "sound(\"two\") { file(\"x\"); }\nload(\"MORE.ssc\");\nload(\"script.ssc\");\n");
    // Each level loads the next one twice: without a bound that is 2^depth files.
    std::string chain;
    for (int i = 0; i < 30; ++i)
        Put("c" + std::to_string(i) + ".ssc", "load(\"c" + std::to_string(i + 1) + ".ssc\");\nload(\"c" +
                                                  std::to_string(i + 1) + ".ssc\");\nsound(\"deep" +
                                                  std::to_string(i) + "\") { file(\"x\"); }\n");
    // The refusals show only as messages on stderr, so it is captured around Start, where the
    // script is read.
    testing::internal::CaptureStderr();
    Start(std::string(kCategories) +
              "load(\"more.ssc\");\nsound(\"one\") { file(\"x\"); }\nload(\"c0.ssc\");\n",
          {{"x", 1.0f}});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(engine->FindDesc(CalcLowerCRC("one", 0)), nullptr);
    EXPECT_NE(engine->FindDesc(CalcLowerCRC("two", 0)), nullptr);
    // Only "deep0" is checked because it is in the first file of the chain; files further down can
    // lie beyond the limit.
    EXPECT_NE(engine->FindDesc(CalcLowerCRC("deep0", 0)), nullptr);
    EXPECT_NE(err.find("\"MORE.ssc\" is already being read"), std::string::npos);
    EXPECT_NE(err.find("\"script.ssc\" is already being read"), std::string::npos);
    EXPECT_NE(err.find("not loaded: more than"), std::string::npos);
}

TEST_F(SoundEngineTest, ClearSoundCacheDropsSoundsButKeepsDescriptions) {
    Start(std::string(kCategories) + "sound(\"boom\") { file(\"boom\"); }\n", {{"boom", 1.0f}});
    Sound* s = SoundEngine::GetSound("boom", false, true);
    ASSERT_NE(s, nullptr);
    SoundQueue* q = SoundEngine::CreateQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(engine->GetQueueCount(), 1);
    // With the test's own reference gone, the clearing can drop the sound for good, which the
    // category's count of 0 confirms at the end. The queue goes too, so q is not used after the
    // call.
    s->Release();
    SoundEngine::ClearSoundCache();
    EXPECT_EQ(engine->GetCachedSoundCount(), 0);
    EXPECT_EQ(engine->GetCachedSampleCount(), 0);
    EXPECT_EQ(engine->GetQueueCount(), 0);
    EXPECT_EQ(engine->GetDescCount(), 1);
    EXPECT_EQ(SoundCategory::Find("non-vo")->GetSoundCount(), 0);
}

TEST_F(SoundEngineTest, ListenerFactorsFromTheScript) {
    // One line sets the factor for all listeners, and setting factors does not enable a listener.
    Start("dopplerfactor(0.5);\nrollofffactor(3.0);\n");
    for (int i = 0; i < SoundEngine::kListeners; ++i) {
        EXPECT_FLOAT_EQ(engine->GetListener(i)->GetDopplerFactor(), 0.5f);
        EXPECT_FLOAT_EQ(engine->GetListener(i)->GetRollOffFactor(), 3.0f);
        EXPECT_FALSE(engine->GetListener(i)->Enabled());
    }
}

} // namespace
