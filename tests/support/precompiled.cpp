// The one source of the targets that hold the precompiled Qt headers of a folder of tests.
