# The background armies' flyer meshes and the armies world's crane and paths: demo/Meshes/NAME.mesh.txt packed by meshpack. The game asks
# for them by their bare names ("YOV_fly_fighter_LOD4.msh"), which it looks for under Data/.
demo_pack(ARMY_MESH meshpack mesh gcm "mesh" YOV_fly_fighter_LOD4 YOV_fly_gunship_LOD3 QOR_fly_fighter_lod)
demo_disc_add(army_meshes Data/Meshes ${ARMY_MESH_FILES})
# The armies world's tower crane, asked for by its class as "Meshes/crane.msh".
demo_pack(CRANE_MESH meshpack mesh gcm "mesh" crane)
demo_disc_add(crane_mesh Meshes ${CRANE_MESH_FILES})
# The armies world's grid and paths.
demo_ai_world(armies armies)
demo_disc_add(ai_armies . ${AI_DIR}/armies.AIM ${AI_DIR}/armies.PTH)
