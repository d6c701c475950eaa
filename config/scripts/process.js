// process page script
