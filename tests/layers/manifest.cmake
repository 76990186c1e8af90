# A small tree for the layer check's own test: Lower.cpp includes a header of the layer above it, Side.cpp one
# of the layer below it but of the same rank as itself, Lower.h declares ahead a type of the layer above it,
# upper/ and peer/ (one layer) include each other, and stray/ belongs to no layer. What the check must let pass:
# Upper.h declares ahead a type of the layer below it, Lower.h one that no header defines, and lower/ and upper/
# include each other across layers (only the upward include is a fault).
set(ZAN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}")
set(ZAN_LAYERS "fixture_lower;fixture_upper;fixture_side")
set(ZAN_LAYER_fixture_lower_RANK 0)
set(ZAN_LAYER_fixture_lower_DIRS "${CMAKE_CURRENT_LIST_DIR}/lower")
set(ZAN_LAYER_fixture_lower_SOURCES "${CMAKE_CURRENT_LIST_DIR}/lower/Lower.cpp")
set(ZAN_LAYER_fixture_upper_RANK 1)
set(ZAN_LAYER_fixture_upper_DIRS "${CMAKE_CURRENT_LIST_DIR}/upper;${CMAKE_CURRENT_LIST_DIR}/peer")
set(ZAN_LAYER_fixture_upper_SOURCES "${CMAKE_CURRENT_LIST_DIR}/upper/Upper.cpp;${CMAKE_CURRENT_LIST_DIR}/peer/Peer.cpp")
set(ZAN_LAYER_fixture_side_RANK 1)
set(ZAN_LAYER_fixture_side_DIRS "${CMAKE_CURRENT_LIST_DIR}/side")
set(ZAN_LAYER_fixture_side_SOURCES "${CMAKE_CURRENT_LIST_DIR}/side/Side.cpp")
set(ZAN_LAYERED_TREES "${CMAKE_CURRENT_LIST_DIR}")
