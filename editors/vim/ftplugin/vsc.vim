" VSC scripts of the Vandrel light-bar menus: ; starts a comment, and :make checks the script
" with vsccheck (compiler/vsccheck.vim).
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal comments=:; commentstring=;\ %s
compiler vsccheck
let b:undo_ftplugin = "setlocal comments< commentstring< makeprg< errorformat<"
      \ . " | unlet! b:current_compiler"
