// Share links on the page: opening the one in the address, and making one of the script and its
// screen files (the format is share.js's).
import { makeLink, readLink } from "./share.js";

export function createLinks({ editor, files, status, openExample }) {
  return {
    // Opens the share link in the address, if there is one. On a page that opens, a link that
    // gives no script brings the example; on a live page (the address changed) the script in the
    // editor stays, so that nothing the visitor wrote is lost. Answers whether the editor changed.
    async open(live) {
      let link;
      try {
        link = await readLink(location.hash);
      } catch (e) {
        link = { script: null, note: "The share link could not be read: " + e.message + "." };
      }
      if (!link) return false;
      if (!link.script) {
        if (!live) openExample();
        status.sayAboutLink(
          link.note + (live ? " The script in the editor stays as it was." : " The example is shown instead."),
        );
        return !live;
      }
      files.clear();
      for (const f of link.files) files.add(f.name, f.bytes);
      for (const r of link.refused) files.refuse(r.name, r.why);
      editor.setScript(link.script.name, link.script.bytes);
      status.sayAboutLink(link.note);
      return true;
    },

    // Puts the link into the address bar and on the clipboard; answers the address.
    async share() {
      const script = { name: editor.scriptName(), bytes: editor.scriptBytes().bytes };
      const { fragment, left } = await makeLink(script, files.all());
      const url = location.href.split("#")[0] + fragment;
      history.replaceState(null, "", url);
      const tooLarge = left.length ? " Too large to go along: " + left.join(", ") : "";
      try {
        await navigator.clipboard.writeText(url);
        status.say("The link is in the address bar and on the clipboard." + tooLarge);
      } catch {
        status.say("The link is in the address bar." + tooLarge);
      }
      return url;
    },
  };
}
