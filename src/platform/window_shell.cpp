// window shell: see window_shell.h
