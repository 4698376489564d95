# Resources compiled into the module (QoAssets::<name>). Files are listed one by one so
# that nothing lands in the binary by accident.
set(QO_ASSET_FILES
    assets/layout.json
    assets/plate0.jpg
    assets/plate1.jpg
    assets/HankenGrotesk.ttf
    assets/Inter.ttf)

list(TRANSFORM QO_ASSET_FILES PREPEND "${CMAKE_SOURCE_DIR}/")
juce_add_binary_data(QoAssets
    HEADER_NAME QoAssets.h
    NAMESPACE QoAssets
    SOURCES ${QO_ASSET_FILES})
set_target_properties(QoAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE regenerates the binary data only when its file list is rewritten at configure time,
# so a re-rendered plate must trigger a configure run.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QO_ASSET_FILES})
