" Vim syntax file
" Language:    VSC, the scripts of the Vandrel light-bar menus
" Files:       *.vsc, *.VSC (code page 437; see ftdetect/vsc.vim)
"
" Keywords in any letter case (the longest keyword that begins a word counts, so hotkeyR is
" hotkey with the parameter R), ; comments, quoted texts with every inline code in its own
" colour, the escape character ° (byte 248) and doubled code characters.

if exists("b:current_syntax")
  finish
endif

syn case ignore

" A statement: blanks, then a keyword at the start of the line. Longer names come first.
syn match vscBlock   "^\s*\zs\(menu\|task\)" nextgroup=vscParams
syn match vscOption  "^\s*\zs\(returnkey\|rightgoto\|downgoto\|function\|leftgoto\|rightkey\|downkey\|leftkey\|restart\|hotkey\|upgoto\|upkey\|help\|wait\)" nextgroup=vscParams
syn match vscSetting "^\s*\zs\(globalhotkeys\|printstart\|globalkey\|startmenu\|timeslice\|printend\|userdoes\|hide\|show\)" nextgroup=vscParams
syn match vscSwitch  "^\s*\zs\(noglobalcheck\|forceavatar\|elitemenu\|elitetask\|forceansi\|nocheck\|nofresh\|numeric\|noloop\|static\|log\)" nextgroup=vscParams

syn case match

" Parameters: texts, numbers, keys, commas, the escape, and a comment after them.
syn match  vscParams  ".*$" contained contains=vscText,vscNumber,vscKeyNumber,vscEscape,vscComma,vscComment
syn match  vscNumber  "\(^\|[ \t,=]\)\zs[-+]\=\d\+\ze\s*\(,\|;\|$\)" contained
syn match  vscKeyNumber "#\d\+" contained
syn match  vscComma   "," contained
syn match  vscEscape  "°." contained
syn match  vscComment ";.*$" contains=@Spell
syn match  vscComment "^\s*;.*$" contains=@Spell

" A quoted text and its inline codes. A code character written twice is the character itself.
syn region vscText    start=+"+ skip=+°.+ end=+"\|$+ contained oneline contains=vscEscape,vscDoubled,vscColour,vscPosition,vscMove,vscMacro,vscFile,vscPex,vscPause,vscMark,vscClear,vscLogOff
syn match  vscDoubled "@@\|%%\|&&\|\^\^\|\~\~\|\$\$\|__\|\*\*\|ⁿⁿ\|²²" contained
syn match  vscColour  "@[^@"]*@" contained
syn match  vscPosition "%[^%"]*%" contained
syn match  vscMove    "&[^&"]*&" contained
syn match  vscMacro   "\^[^^"]*\^" contained
syn match  vscFile    "\~[^~"]*\~" contained
syn match  vscPex     "\$[^$"]*\$" contained
syn match  vscPause   "_[^_"]*_" contained
syn match  vscMark    "\*" contained
syn match  vscClear   "ⁿ" contained
syn match  vscLogOff  "²" contained

hi def link vscBlock     Statement
hi def link vscOption    Keyword
hi def link vscSetting   Type
hi def link vscSwitch    StorageClass
hi def link vscComment   Comment
hi def link vscText      String
hi def link vscNumber    Number
hi def link vscKeyNumber Character
hi def link vscComma     Delimiter
hi def link vscEscape    SpecialChar
hi def link vscDoubled   SpecialChar
hi def link vscColour    Constant
hi def link vscPosition  Operator
hi def link vscMove      Label
hi def link vscMacro     Identifier
hi def link vscFile      Include
hi def link vscPex       Function
hi def link vscPause     Float
hi def link vscMark      Special
hi def link vscClear     Todo
hi def link vscLogOff    Error

let b:current_syntax = "vsc"
