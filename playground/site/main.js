// The playground page: the editor, the screen, the screen files and the runs of the engine. The
// engine (vandrel.js/vandrel.wasm) runs vdplay's entry with its simulated host; while a menu
// waits, the engine is paused inside its time-slice release and the page goes on (Asyncify).
// This is the page's composition root: it starts the engine, builds every part of the page with
// the parts it needs, and ties the page's controls to them.
import { vdExample } from "vd:example";

import { fromBase64 } from "./bytes.js";
import { createChecker } from "./checker.js";
import { createCodePage } from "./codepage.js";
import { $, download } from "./dom.js";
import { createEditor } from "./editor.js";
import { startEngine } from "./engine.js";
import { createFiles } from "./files.js";
import { createHistory } from "./history.js";
import { pcKey } from "./keyboard.js";
import { createLayout } from "./layout.js";
import { createLinks } from "./links.js";
import { createRuns } from "./runs.js";
import { createScreen } from "./screen.js";
import { createStatus } from "./status.js";
import { createTerminal } from "./terminal.js";

performance.mark("vd-script");

let pageReady = null; // the parts of the page, once they are built

// The parts of the page, built once the engine has started.
async function compose() {
  let screen = null;
  let terminal = null;
  const engine = await startEngine(() => {
    screen?.changed();
    terminal?.changed();
  });
  const engineReadyMs = performance.now();
  const codePage = createCodePage(engine.codePageUnits());
  const status = createStatus();
  const files = createFiles();
  const editor = createEditor(codePage);
  const checker = createChecker(engine, editor);
  let runs = null;
  screen = createScreen(engine, codePage, () => runs.count());
  terminal = createTerminal(engine, () => screen.canvas.focus());
  runs = createRuns({ engine, editor, files, checker, status, screen });
  const history = createHistory(editor, codePage);
  const layout = createLayout({ editor, checker, history, runs, screen });
  // The example the page opens with comes inside the page (vdExample: name -> base64).
  const openExample = () => {
    files.clear();
    files.add("MAIN.ANS", fromBase64(vdExample["MAIN.ANS"]));
    editor.setScript("MAIN.VSC", fromBase64(vdExample["MAIN.VSC"]));
  };
  const links = createLinks({ editor, files, status, openExample });
  return {
    engine,
    engineReadyMs,
    codePage,
    status,
    files,
    editor,
    checker,
    screen,
    terminal,
    runs,
    layout,
    links,
    openExample,
  };
}

// A key on the screen goes to the menu; in the layout mode the keys move the texts instead and
// leave the menu alone. A key after the menu ended starts it again.
function onScreenKey(page, event) {
  if (page.layout.on()) {
    if (page.layout.key(event)) event.preventDefault();
    return;
  }
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const key = pcKey(event.key, page.codePage);
  if (!key) return;
  event.preventDefault();
  if (page.runs.isWaiting()) return; // thrown away, as vdplay --watch does
  if (page.runs.hasEnded()) {
    page.runs.start(true);
    return;
  }
  page.engine.typeKey(key.scan, key.character);
}

// A button whose work is done gives the keyboard back to the screen (in the layout mode, to the
// text picked).
function onClick(page, id, action, element = $(id)) {
  element.addEventListener("click", async () => {
    try {
      await action();
    } finally {
      if (!page.layout.focus()) page.screen.canvas.focus();
    }
  });
}

function wire(page) {
  const { editor, files, runs, screen, links } = page;
  const { canvas } = screen;
  editor.onEdited(runs.scheduleReload);
  files.onChanged(runs.scheduleReload);
  $("runtime-info").addEventListener("change", () => runs.start(false));
  onClick(page, "restart", () => runs.start(true));
  canvas.addEventListener("keydown", (e) => onScreenKey(page, e));
  // The on-screen keys press their key as the keyboard would, on the screen.
  for (const b of $("touch-keys").querySelectorAll("button")) {
    const press = { key: b.dataset.key, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false };
    onClick(page, b.id || null, () => onScreenKey(page, { ...press, preventDefault() {} }), b);
  }
  canvas.addEventListener("mousedown", () => canvas.focus());
  const bytesOf = (bytes) => new Blob([bytes], { type: "application/octet-stream" });
  onClick(page, "download-script", () => download(editor.scriptName(), bytesOf(editor.scriptBytes().bytes)));
  onClick(page, "download-dump", () => download("VDPLAY.SCR", bytesOf(screen.dump())));
  onClick(page, "download-png", async () => download("VDPLAY.png", await screen.pngBlob()));
  onClick(page, "share", links.share);
  onClick(page, "run-unattended", () => {
    const ticks = Math.max(1, Math.floor(Number($("ticks").value) || 182));
    runs.start(true, { ticks, keys: $("keys").value, instant: $("instant").checked });
  });
  $("file-picker").addEventListener("change", (e) => files.take(e.target.files, editor.setScript));
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dragging");
    if (e.dataTransfer && e.dataTransfer.files.length) files.take(e.dataTransfer.files, editor.setScript);
  });
  window.addEventListener("hashchange", async () => {
    if (await links.open(true)) {
      runs.checkNow();
      runs.start(true);
    }
  });
}

async function start() {
  if (location.protocol === "file:") {
    throw new Error(
      "it was opened from the disk, and browsers do not run its engine from there. " +
        "Serve its folder (scripts/serve-playground.sh, or any web server, such as " +
        "python3 -m http.server in the folder) and open the address it gives",
    );
  }
  const page = await compose();
  pageReady = page;
  if (!(await page.links.open(false))) page.openExample();
  wire(page);
  performance.mark("vd-run");
  page.runs.start(true);
  page.screen.canvas.focus();
  // The editor's view, the findings and the line numbers come once the frame that shows the first
  // menu is done.
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
  const view = await import("./editor-view.js");
  page.editor.mount(view, [
    view.scriptLanguage(page.engine.keywords()),
    view.languageService(page.engine, () => page.runs.checkPath()),
  ]);
  page.runs.checkNow(false);
  return page;
}

// The editor as the tests and the measuring script reach it, in a textarea's terms: its text as
// value (setting it is one edit, as if pasted over the whole text), the selection, the focus.
function textAreaOf(view) {
  return {
    get value() {
      return view.state.doc.toString();
    },
    set value(text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.paste" });
    },
    get selectionStart() {
      return view.state.selection.main.from;
    },
    get selectionEnd() {
      return view.state.selection.main.to;
    },
    setSelectionRange(from, to) {
      view.dispatch({ selection: { anchor: from, head: to } });
    },
    focus: () => view.focus(),
    hasFocus: () => view.hasFocus,
    dispatchEvent() {}, // the editor has seen the edit already
  };
}

// What the tests and the measuring script read, once the page has started.
const started = start();
const whenStarted = (read, before) => () => (pageReady ? read(pageReady) : before);
window.vdPlayground = {
  dump: whenStarted((p) => p.screen.dump(), new Uint8Array(4002)),
  encode: whenStarted((p) => p.editor.scriptBytes().bytes, new Uint8Array(0)),
  findings: whenStarted((p) => p.checker.findings(), []),
  firstMenuMs: whenStarted((p) => p.screen.firstMenuMs(), null),
  engineReadyMs: whenStarted((p) => p.engineReadyMs, null),
  runs: whenStarted((p) => p.runs.count(), 0),
  running: whenStarted((p) => p.runs.isRunning(), false),
  blinkPhase: whenStarted((p) => p.screen.blinkPhase(), 0),
  pngBlob: () => pageReady.screen.pngBlob(),
  shareLink: () => pageReady.links.share(),
  layout: whenStarted((p) => p.layout.state(), null),
  source: whenStarted((p) => textAreaOf(p.editor.view), null),
  editorView: whenStarted((p) => p.editor.view, null),
  lineMark: (line) => pageReady.editor.markOf(line),
  terminal: whenStarted((p) => p.terminal.state(), null),
  chooseTerminal: (name) => pageReady.terminal.choose(name),
};
window.vdPlayground.ready = started.then(
  () => {},
  (e) => {
    $("note").textContent = "The playground could not start: " + e.message + ".";
    throw e;
  },
);
