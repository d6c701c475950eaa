// global_api page script
