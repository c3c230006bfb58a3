// The hit report of every weapon, kept in the AI data of the victim and the shooter.
#include "game/ai/AiData.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"

// Either side may be null or lack an AI record; what is known of the other is still written.
void gSetShotData(GameObject* victim, GameObject* shooter, const GameObjectClass* shotClass, float damage) {
    const float now = gameSimWorld ? gameSimWorld->simTime : 0.0f;
    Rv_AiData* victimData = gGetAiData(victim);
    if (damage != 0.0f) {
        if (victimData) {
            // A 0 clears the former attacker, and gGetPointer turns it into null.
            victimData->lastAttacker = shooter ? int(shooter->GetSeqNo()) : 0;
            victimData->lastShotClass = shotClass ? shotClass->GetNameCRC() : 0;
            if (victim && shooter && IsMyEnemy(shooter, victim)) victimData->lastEnemyHitTime = now;
        }
        if (Rv_AiData* shooterData = gGetAiData(shooter)) {
            shooterData->lastVictim = victim ? int(victim->GetSeqNo()) : 0;
            shooterData->lastFireTime = now;
        }
    }
    // Stands outside the damage test: a player's shot that did no damage still marks the victim's
    // playerShotTime.
    if (shooter && shooter->GetPlayerIndex() >= 0 && victimData) victimData->playerShotTime = now;
}
