// The orders an attract demo gives the players' units once it has run a moment: each unit's team
// attacks, the unit drives ahead and then attacks (or, in the last demo, only waits), and it looks
// for enemies far around it. The shell's attract-demo hook calls this through the function the game
// registers at start-up.
#pragma once

class GameObject;

// The orders for one player's unit in demo `demo` (0 to 3).
void GiveAttractDemoOrders(GameObject* unit, int demo);
// The orders for the unit of every player slot that holds one.
void GiveAttractDemoOrdersToPlayers(int demo);
