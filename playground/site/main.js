// The playground page: the editor, the screen, the screen files and the runs of the engine. The
// engine (vandrel.js/vandrel.wasm) runs vdplay's entry with its simulated host; while a menu
// waits, the engine is paused inside its time-slice release and the page goes on (Asyncify).
// This part starts the page and ties the others together.
import { vdExample } from "vd:example";

import { fromBase64 } from "./bytes.js";
import { byteFor, setCodePage } from "./codepage.js";
import { currentFindings, scriptBytes, scriptName, setScript, wireEditor } from "./editor.js";
import * as engine from "./engine.js";
import { focusLayout, layoutKey, layoutOn, layoutState, wireLayout } from "./layout.js";
import { addFile, clearFiles, download, files, onFilesChanged, refuseFile, takeFiles } from "./files.js";
import { checkDir, checkNow, hasEnded, isRunning, note, noteLink, runCount, runDir, scheduleReload, startRun } from "./runs.js";
import { blinkPhase, canvas, dump, firstMenu, pngBlob, screenChanged, startScreen } from "./screen.js";
import { makeLink, readLink } from "./share.js";

performance.mark("vd-script");
const $ = (id) => document.getElementById(id);
let engineReadyMs = null;

// Scan codes of the keys the page passes on (the PC keyboard's).
const scanCodes = {
  Escape: 0x01, Backspace: 0x0e, Enter: 0x1c, " ": 0x39,
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43,
  F10: 0x44, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
// Tab stays the browser's, so that the keyboard can leave the screen.
const controlKeys = { Escape: 27, Backspace: 8, Enter: 13, " ": 32 };

function onScreenKey(event) {
  // In the layout mode the keys move the texts and leave the menu alone.
  if (layoutOn()) {
    if (layoutKey(event)) event.preventDefault();
    return;
  }
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  let scan = 0;
  let character = 0;
  if (event.key in controlKeys) {
    scan = scanCodes[event.key];
    character = controlKeys[event.key];
  } else if (event.key in scanCodes) {
    scan = scanCodes[event.key];
  } else if ([...event.key].length === 1) {
    const b = byteFor(event.key.codePointAt(0));
    if (b === undefined || b < 32) return;
    character = b;
  } else {
    return;
  }
  event.preventDefault();
  if (hasEnded()) {
    startRun(true);
    return;
  }
  engine.typeKey(scan, character);
}

// The example the page opens with comes inside the page (vdExample: name -> base64).
function loadExample() {
  clearFiles();
  addFile("MAIN.ANS", fromBase64(vdExample["MAIN.ANS"]));
  setScript("MAIN.VSC", fromBase64(vdExample["MAIN.VSC"]), false);
}

// Opens the share link in the address, if there is one. On a page that opens, a link that gives
// no script brings the example; on a live page (the address changed) the script in the editor
// stays, so that nothing the visitor wrote is lost. Answers whether the editor changed.
async function openLink(live) {
  let link;
  try {
    link = await readLink(location.hash);
  } catch (e) {
    link = { script: null, note: "The share link could not be read: " + e.message + "." };
  }
  if (!link) return false;
  if (!link.script) {
    if (!live) loadExample();
    noteLink(link.note + (live ? " The script in the editor stays as it was." : " The example is shown instead."));
    return !live;
  }
  clearFiles();
  for (const f of link.files) addFile(f.name, f.bytes);
  for (const r of link.refused) refuseFile(r.name, r.why);
  setScript(link.script.name, link.script.bytes, live);
  noteLink(link.note);
  return true;
}

async function shareLink() {
  const script = { name: scriptName(), bytes: scriptBytes().bytes };
  const { fragment, left } = await makeLink(script, [...files.values()]);
  const url = location.href.split("#")[0] + fragment;
  history.replaceState(null, "", url);
  const tooLarge = left.length ? " Too large to go along: " + left.join(", ") : "";
  try {
    await navigator.clipboard.writeText(url);
    note("The link is in the address bar and on the clipboard." + tooLarge);
  } catch {
    note("The link is in the address bar." + tooLarge);
  }
  return url;
}

// A button whose work is done gives the keyboard back to the screen (in the layout mode, to the
// text picked).
function onClick(id, action) {
  $(id).addEventListener("click", async () => {
    try {
      await action();
    } finally {
      if (!focusLayout()) canvas.focus();
    }
  });
}

function wire() {
  wireEditor(scheduleReload);
  wireLayout();
  onFilesChanged(scheduleReload);
  $("runtime-info").addEventListener("change", () => startRun(false));
  onClick("restart", () => startRun(true));
  canvas.addEventListener("keydown", onScreenKey);
  canvas.addEventListener("mousedown", () => canvas.focus());
  onClick("download-script", () =>
    download(scriptName(), new Blob([scriptBytes().bytes], { type: "application/octet-stream" })));
  onClick("download-dump", () => download("VDPLAY.SCR", new Blob([dump()], { type: "application/octet-stream" })));
  onClick("download-png", async () => download("VDPLAY.png", await pngBlob()));
  onClick("share", shareLink);
  onClick("run-unattended", () => {
    const ticks = Math.max(1, Math.floor(Number($("ticks").value) || 182));
    startRun(true, { ticks, keys: $("keys").value, instant: $("instant").checked });
  });
  $("file-picker").addEventListener("change", (e) => takeFiles(e.target.files, setScript));
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dragging");
    if (e.dataTransfer && e.dataTransfer.files.length) takeFiles(e.dataTransfer.files, setScript);
  });
  window.addEventListener("hashchange", async () => {
    if (await openLink(true)) {
      checkNow();
      startRun(true);
    }
  });
}

async function start() {
  if (location.protocol === "file:") {
    throw new Error("it was opened from the disk, and browsers do not run its engine from there. " +
                    "Serve its folder (scripts/serve-playground.sh, or any web server, such as " +
                    "python3 -m http.server in the folder) and open the address it gives");
  }
  await engine.startEngine(screenChanged);
  engineReadyMs = performance.now();
  startScreen(runCount);
  setCodePage(engine.codePageUnits());
  engine.makeDirectory(runDir);
  engine.makeDirectory(checkDir);
  engine.changeDirectory(runDir);
  if (!(await openLink(false))) loadExample();
  wire();
  performance.mark("vd-run");
  startRun(true);
  canvas.focus();
  // The findings and line numbers come once the frame that shows the first menu is done.
  requestAnimationFrame(() => setTimeout(() => checkNow(false)));
}

// What the tests and the measuring script read.
window.vdPlayground = {
  dump,
  encode: () => scriptBytes().bytes,
  findings: currentFindings,
  firstMenuMs: firstMenu,
  engineReadyMs: () => engineReadyMs,
  runs: runCount,
  running: isRunning,
  blinkPhase,
  pngBlob,
  shareLink,
  layout: layoutState,
};
window.vdPlayground.ready = start().catch((e) => {
  note("The playground could not start: " + e.message + ".");
  throw e;
});
