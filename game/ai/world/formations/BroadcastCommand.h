// Hands one order to every member of a team controller's team.
#pragma once

struct CmdInfo;
class TeamController;

// Forces the order on each member's controller (each member drops its own queued orders); members
// without a controller get nothing, and neither does the leader of a formation flock, who is given
// its orders by the flock's controller itself.
void BroadcastCommand(TeamController* tc, const CmdInfo& cmd);
// The same with a Stop order.
void BroadcastStopCommand(TeamController* tc);
