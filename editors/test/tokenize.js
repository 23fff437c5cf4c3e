// Tokenises VSC scripts with the TextMate grammar the way VS Code does (vscode-textmate over the
// Oniguruma regular expressions), and checks:
//   - every line of every script named on the command line: no scope says "invalid", a comment
//     line is a comment, and every statement starts with a keyword scope;
//   - a table of lines with the scope each piece must get (keywords, codes, escapes, comments);
//   - the problem matcher of the VS Code package against vsccheck's JSON findings.
// Scripts are code page 437 files and are read as such.
//
//   node tokenize.js SCRIPT...        exit code 0 when everything holds, 1 otherwise, 77 when
//                                     its packages are missing
'use strict';
const fs = require('fs');
const path = require('path');
// Without its packages the test is skipped, saying why (exit code 77, which ctest counts as
// skipped); scripts/setup.sh installs them.
function requireOrSkip(name) {
  try {
    return require(name);
  } catch (e) {
    if (e.code !== 'MODULE_NOT_FOUND') throw e;
    console.log(`editor grammar test skipped: missing ${name} (npm ci in editors/test/)`);
    process.exit(77);
  }
}
const vsctm = requireOrSkip('vscode-textmate');
const oniguruma = requireOrSkip('vscode-oniguruma');

const editors = path.join(__dirname, '..');
const grammarPath = path.join(editors, 'vscode', 'syntaxes', 'vsc.tmLanguage.json');

// Code page 437 from 0x80 on; the bytes below are ASCII.
const cp437High =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
function decodeCp437(bytes) {
  let s = '';
  for (const b of bytes) s += b < 0x80 ? String.fromCharCode(b) : cp437High[b - 0x80];
  return s;
}

let failures = 0;
function fail(message) {
  console.error('FAIL: ' + message);
  failures++;
}

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.vsc'
        ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
        : null,
  });
  return registry.loadGrammar('source.vsc');
}

// The tokens of each line: [{text, scopes}].
function tokenize(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    return r.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
  });
}

function checkScript(grammar, file) {
  const lines = decodeCp437(fs.readFileSync(file)).split(/\r?\n/);
  const tokens = tokenize(grammar, lines);
  tokens.forEach((lineTokens, i) => {
    const where = `${file}:${i + 1}`;
    for (const t of lineTokens)
      if (t.scopes.some((s) => s.includes('invalid'))) fail(`${where}: "${t.text}" is ${t.scopes}`);
    const first = lineTokens.find((t) => t.text.trim() !== '');
    if (first === undefined) return;
    const scope = first.scopes[first.scopes.length - 1];
    if (first.text.trim().startsWith(';')) {
      if (!scope.startsWith('comment.')) fail(`${where}: comment line read as ${scope}`);
    } else if (!/^(keyword|storage)\./.test(scope)) {
      fail(`${where}: the statement starts with "${first.text}" in ${scope}, not a keyword`);
    }
  });
  return lines.length;
}

// Each piece of a line and the scope it must have (the innermost scope of its tokens).
const cases = [
  ['menu "x"', [['menu', 'keyword.control.block.vsc'], ['x', 'string.quoted.double.vsc']]],
  ['  MeNu "x"', [['MeNu', 'keyword.control.block.vsc']]],
  ['task "News"', [['task', 'keyword.control.block.vsc']]],
  ['hotkeyR', [['hotkey', 'keyword.other.option.vsc']]],
  ['globalhotkeys "RE"', [['globalhotkeys', 'keyword.other.setting.vsc']]],
  ['noglobalcheck', [['noglobalcheck', 'storage.modifier.switch.vsc']]],
  ['startmenu 2 ; the second', [['startmenu', 'keyword.other.setting.vsc'], ['2', 'constant.numeric.vsc'],
    ['; the second', 'comment.line.semicolon.vsc']]],
  ['globalkey #27,G', [['#27', 'constant.character.key.vsc'], [',', 'punctuation.separator.comma.vsc']]],
  ['function 60,TOPCALL°,10', [['°,', 'constant.character.escape.vsc']]],
  ['menu "%5,10%@7,112@ Read ^NAME:20^"', [['%5,10%', 'keyword.operator.position.vsc'],
    ['@7,112@', 'support.constant.color.vsc'], ['^NAME:20^', 'variable.other.macro.vsc']]],
  ['printstart "~NEWS~$ONELINER$_18_&D2&*"', [['~NEWS~', 'entity.name.tag.screen-file.vsc'],
    ['$ONELINER$', 'entity.name.function.pex.vsc'], ['_18_', 'constant.numeric.pause.vsc'],
    ['&D2&', 'keyword.operator.move.vsc'], ['*', 'keyword.operator.cursor-mark.vsc']]],
  ['printend "ⁿBye²"', [['ⁿ', 'keyword.control.clear-screen.vsc'], ['²', 'keyword.control.log-off.vsc']]],
  ['help "He said °"hi°" at 50%% off" ; note', [['°"', 'constant.character.escape.vsc'],
    ['%%', 'constant.character.escape.doubled.vsc'], ['; note', 'comment.line.semicolon.vsc']]],
  ['; a whole comment line', [['; a whole comment line', 'comment.line.semicolon.vsc']]],
];

function checkCases(grammar) {
  for (const [line, pieces] of cases) {
    const tokens = tokenize(grammar, [line])[0];
    for (const [piece, scope] of pieces) {
      const start = line.indexOf(piece);
      // The tokens that cover the piece must all carry the scope, and cover exactly it.
      let at = 0;
      const covering = tokens.filter((t) => {
        const from = at;
        at += t.text.length;
        return from < start + piece.length && at > start;
      });
      const text = covering.map((t) => t.text).join('');
      const ok = text === piece && covering.every((t) => t.scopes[t.scopes.length - 1] === scope);
      if (!ok)
        fail(`${line}: "${piece}" gets ` +
          JSON.stringify(covering.map((t) => [t.text, t.scopes[t.scopes.length - 1]])) + `, not ${scope}`);
    }
  }
}

// vsccheck --format=json lines and what the problem matcher must take from them.
const findings = [
  ['{"file":"menus/MAIN.VSC","line":12,"column":22,"severity":"warning","class":"code","message":"option 1: say \\"50%%\\""}',
    ['menus/MAIN.VSC', '12', '22', 'warning', 'code', 'option 1: say \\"50%%\\"']],
  ['{"file":"BAD.VSC","line":3,"severity":"error","class":"load","message":"ERROR -> Too few parameters in line 3 (BAD.VSC)"}',
    ['BAD.VSC', '3', undefined, 'error', 'load', 'ERROR -> Too few parameters in line 3 (BAD.VSC)']],
  ['{"file":"A.VSC","severity":"warning","class":"screen","message":"whole file"}',
    ['A.VSC', undefined, undefined, 'warning', 'screen', 'whole file']],
];

function checkProblemMatcher() {
  const pkg = JSON.parse(fs.readFileSync(path.join(editors, 'vscode', 'package.json'), 'utf8'));
  const matcher = pkg.contributes.problemMatchers.find((m) => m.name === 'vsccheck');
  const p = matcher.pattern;
  const re = new RegExp(p.regexp);
  for (const [line, expected] of findings) {
    const m = re.exec(line);
    if (!m) {
      fail(`problem matcher does not match ${line}`);
      continue;
    }
    const got = [m[p.file], m[p.line], m[p.column], m[p.severity], m[p.code], m[p.message]];
    if (JSON.stringify(got) !== JSON.stringify(expected))
      fail(`problem matcher on ${line}: ${JSON.stringify(got)}`);
  }
  if (re.exec('menus/MAIN.VSC:12: warning: text')) fail('problem matcher takes a text finding');

  // The real program's lines, when the test is told where it is.
  if (process.env.VSCCHECK) {
    const os = require('os');
    const { spawnSync } = require('child_process');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vsc-'));
    fs.writeFileSync(path.join(dir, 'B.VSC'), 'menu "%5,5%@7,112@One"\n  downgoto 9\nmenu "50% off"\n');
    fs.writeFileSync(path.join(dir, 'C.VSC'), 'hotkey R\n');
    const run = spawnSync(process.env.VSCCHECK, ['--format=json', 'B.VSC', 'C.VSC'], { cwd: dir });
    const lines = run.stdout.toString().split('\n').filter((l) => l !== '');
    const got = lines.map((l) => {
      const m = re.exec(l);
      if (!m) fail(`problem matcher does not match vsccheck's ${l}`);
      return m ? `${m[p.file]}:${m[p.line]}:${m[p.severity]}:${m[p.code]}` : '';
    });
    for (const want of ['B.VSC:2:warning:link', 'B.VSC:3:warning:code', 'C.VSC:1:error:load'])
      if (!got.includes(want)) fail(`vsccheck's findings ${JSON.stringify(got)} lack ${want}`);

    // Where VS Code puts the cursor: the column counts characters of the line as the editor
    // decodes the file (code page 437, as the extension opens scripts, or UTF-8 for a script
    // reopened so), a tab as one. An accent, box drawing and a tab come before each mistake.
    const placed = [
      ['cp437', Buffer.from('menu "%1,1%@7,112@Caf\x82 \xC4\xC4\t& x"\n', 'latin1'), decodeCp437],
      ['UTF-8', Buffer.from('menu "%1,1%@7,112@Café ──\t& x"\n', 'utf8'), (b) => b.toString('utf8')],
    ];
    for (const [kind, bytes, decode] of placed) {
      fs.writeFileSync(path.join(dir, 'P.VSC'), bytes);
      const out = spawnSync(process.env.VSCCHECK, ['--format=json', 'P.VSC'], { cwd: dir }).stdout;
      const code = out.toString().split('\n').map((l) => re.exec(l)).find((m) => m && m[p.code] === 'code');
      const line = decode(bytes).split('\n')[0];
      const at = code ? line.slice(Number(code[p.column]) - 1) : '(no finding)';
      if (!at.startsWith('& x')) fail(`in a ${kind} script the problem's column is at "${at}", not at "& x"`);
    }
    fs.rmSync(dir, { recursive: true });
  }
}

loadGrammar().then((grammar) => {
  let lines = 0;
  for (const file of process.argv.slice(2)) lines += checkScript(grammar, file);
  checkCases(grammar);
  checkProblemMatcher();
  console.log(`${process.argv.length - 2} scripts, ${lines} lines, ${cases.length} lines of pieces, ` +
    `${findings.length} findings: ${failures === 0 ? 'all as expected' : failures + ' failures'}`);
  process.exit(failures === 0 ? 0 : 1);
}, (e) => {
  console.error(e);
  process.exit(1);
});
