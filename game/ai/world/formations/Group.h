// A team of computer-driven units without a formation: every order given to the group is handed on
// unchanged to every member, whose own controller carries it out.
#pragma once

#include "game/app/Team.h"

class Group : public Team {
public:
    KEDO_TYPE(Group, Team)

    // Builds the team, attaches its group controller and hands the group to the team-controller
    // manager.
    explicit Group(const char* name);
    const char* GetTypeName() const override { return "<Unknown>"; }
};
