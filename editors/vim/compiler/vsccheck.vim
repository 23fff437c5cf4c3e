" Vim compiler file
" Compiler:    vsccheck, the checker of Vandrel's VSC scripts
"
" :compiler vsccheck (ftplugin/vsc.vim does it for every VSC script), then :make checks the
" script being edited and :cc jumps to each finding. vsccheck counts a finding's column as the
" editor shows the line: characters (in a UTF-8 script too), a tab to the next tab stop of 8.
" %v reads such a column; on a line with tabs the cursor lands right with 'tabstop' 8.

if exists("current_compiler")
  finish
endif
let current_compiler = "vsccheck"

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=vsccheck\ %:S
" FILE:LINE:COLUMN: warning: ..., FILE:LINE: note: ..., FILE: warning: ... for the whole file;
" a script the reader refuses in the reader's words, FILE: ERROR -> ... in line LINE (NAME); a
" file that cannot be read.
CompilerSet errorformat=
      \%f:%l:%v:\ %t%*[a-z]:\ %m,
      \%f:%l:\ %t%*[a-z]:\ %m,
      \%f:\ %tRROR\ ->\ %m\ in\ line\ %l\ (%[%^)]%#),
      \%f:\ %tRROR\ ->\ %m,
      \%f:\ %t%*[a-z]:\ %m,
      \%f:\ cannot\ be\ read:\ %m

let &cpo = s:cpo_save
unlet s:cpo_save
