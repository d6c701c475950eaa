// updater page script
