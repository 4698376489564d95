# Resources compiled into the module (QoAssets::<name>). Files are listed one by one so
# that nothing lands in the binary by accident.
set(QO_ASSET_FILES
)

if(QO_ASSET_FILES)
    list(TRANSFORM QO_ASSET_FILES PREPEND "${CMAKE_SOURCE_DIR}/")
    juce_add_binary_data(QoAssets
        HEADER_NAME QoAssets.h
        NAMESPACE QoAssets
        SOURCES ${QO_ASSET_FILES})
    set_target_properties(QoAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
