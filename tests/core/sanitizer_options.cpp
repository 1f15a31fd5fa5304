// Under AddressSanitizer, let a huge allocation fail as it does without it
// (std::bad_alloc) instead of ending the test process.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
