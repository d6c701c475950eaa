// global_shortcut page script
