" VSC scripts of the Vandrel light-bar menus. They are code page 437 files (a file converted to
" UTF-8 is read as UTF-8), so that box drawing, ° (the escape), ⁿ and ² show as a PC shows them.
autocmd BufNewFile,BufRead *.vsc,*.VSC setfiletype vsc
autocmd BufReadPre *.vsc,*.VSC let s:fencs = &fileencodings | set fileencodings=ucs-bom,utf-8,cp437
autocmd BufReadPost *.vsc,*.VSC if exists("s:fencs") | let &fileencodings = s:fencs | unlet s:fencs | endif
