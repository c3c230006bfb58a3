/*
 * Ties a queued sound to what accompanies it: OnPlay shows the subtitle, starts the speaker's
 * animation and silences the squad sounds, and OnDone undoes each of these. Both test the same
 * stored text, speaker handle and voice category, so what one switched on the other switches off.
 */
#include "game/missions/ScriptSoundItem.h"

#include "game/app/EventTrace.h"

#include "engine/core/KedoCRC.h"
#include "game/app/ControlChannels.h"
#include "game/app/SquadCommandSounds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundCategory.h"

namespace {

// The talking animation's channels of a unit's input port.
constexpr unsigned int kAnimation = ControlChannel::kAnimName;
constexpr unsigned int kAnimationSpeed = ControlChannel::kAnimRate;
constexpr unsigned int kAnimationRepeat = ControlChannel::kAnimCount;

void PushInteger(MessagePort& port, unsigned int channel, int value) {
    port.Push(channel, MessagePort::Value(uint32_t(value)), false);
}

} // namespace

MissionUtility::ScriptSoundItem::ScriptSoundItem(Sound* sound_, float volume_, float pitch_, float balance,
                                                 const char* text, int speaker, const char* animation)
    : StatusItem(sound_, volume_, pitch_, balance), mText(text ? text : ""), mSpeaker(speaker),
      mAnimation(animation ? animation : "") {}

// True when a category named vo is found from the sound's own category; a missing sound or
// category counts as no voice.
bool MissionUtility::ScriptSoundItem::IsVoice() const {
    SoundCategory* category = sound ? sound->GetCategory() : nullptr;
    return category && category->FindParent("vo");
}

void MissionUtility::ScriptSoundItem::OnPlay() {
    EventTrace::Write("voice", "%s", mName.c_str());
    if (!mText.empty()) {
        const Sample* sample = sound ? sound->GetChosenSample() : nullptr;
        const float rate = sample ? sample->GetRate() : 0.0f;
        // The duration is the inverse of the sample's rate: 0.25 gives 4. Without a sample or a
        // positive rate 0 is passed, which also avoids dividing by zero.
        ObjectiveDisplay::DisplayText(mText.c_str(), rate > 0.0f ? 1.0f / rate : 0.0f, -1.0f, true);
    }
    // The speaker is kept as a handle and looked up again at the start and at the end, so a unit
    // that no longer exists is skipped.
    if (GameObject* speaker = GetPointer(mSpeaker)) {
        MessagePort& port = speaker->GetPhysics()->GetInputPort();
        if (mAnimation.empty()) {
            PushInteger(port, kAnimation, 0);
        } else {
            // The animation travels as the CRC of its lower-case name, so the script's spelling
            // may differ in case.
            port.Push(kAnimation, MessagePort::Value(CalcLowerCRC(mAnimation.c_str(), 0)), false);
            port.Push(kAnimationSpeed, 1.0f);
            PushInteger(port, kAnimationRepeat, -1); // until told otherwise
        }
    }
    if (IsVoice()) {
        if (SquadCommandSounds* squad = SquadCommandSounds::Get()) squad->Enable(false);
    }
}

void MissionUtility::ScriptSoundItem::OnDone() {
    if (!mText.empty()) ObjectiveDisplay::RemoveText();
    if (GameObject* speaker = GetPointer(mSpeaker))
        PushInteger(speaker->GetPhysics()->GetInputPort(), kAnimation, 0);
    if (IsVoice()) {
        if (SquadCommandSounds* squad = SquadCommandSounds::Get()) squad->Enable(true);
    }
}
