# The loader tests load the synthetic driver libraries (from fixturesDir()).
add_dependencies(test_hardware Synthetic SyntheticMissing SyntheticType0 SyntheticMulti)
# The remote receiver, discovery and selection dialog tests talk to the fake server peer.
target_link_libraries(test_hardware PRIVATE fakeserver)
