// The page's touch controls. They press the game's own keys: each sends the
// key event a keyboard sends, so the game cannot tell the two apart.

const keys = {
  ArrowLeft: { code: "ArrowLeft", keyCode: 37 },
  ArrowRight: { code: "ArrowRight", keyCode: 39 },
  a: { code: "KeyA", keyCode: 65 },
  s: { code: "KeyS", keyCode: 83 },
  d: { code: "KeyD", keyCode: 68 },
  w: { code: "KeyW", keyCode: 87 },
};

function sendKey(canvas, type, key) {
  const { code, keyCode } = keys[key];
  canvas.dispatchEvent(new KeyboardEvent(type, { key, code, keyCode, which: keyCode, bubbles: true, cancelable: true }));
}

// A control is down while any finger is on it: the game ignores a second
// key down, so the key goes up only when the last finger lifts or slides off.
function makeControl(canvas, control) {
  const key = control.dataset.key;
  const fingers = new Set();
  function press(finger) {
    if (fingers.has(finger)) return;
    fingers.add(finger);
    if (fingers.size > 1) return;
    control.classList.add("held");
    sendKey(canvas, "keydown", key);
  }
  function lift(finger) {
    if (!fingers.delete(finger) || fingers.size > 0) return;
    control.classList.remove("held");
    sendKey(canvas, "keyup", key);
  }
  control.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    // A touch is held by the control it started on unless let go: let go,
    // a finger that slides off is seen to leave.
    if (control.hasPointerCapture(event.pointerId)) control.releasePointerCapture(event.pointerId);
    press(event.pointerId);
  });
  // A steering control also takes a finger slid onto it, so a thumb can
  // rock from one to the other.
  if (control.classList.contains("hold")) {
    control.addEventListener("pointerenter", (event) => {
      if (event.pointerType !== "mouse" && event.buttons & 1) press(event.pointerId);
    });
  }
  for (const type of ["pointerup", "pointercancel", "pointerleave"]) {
    control.addEventListener(type, (event) => lift(event.pointerId));
  }
  // Pressed from a keyboard or a screen reader: one press and release.
  control.addEventListener("click", (event) => {
    if (event.detail !== 0) return;
    sendKey(canvas, "keydown", key);
    sendKey(canvas, "keyup", key);
  });
  control.addEventListener("contextmenu", (event) => event.preventDefault());
}

// Has every control of the page's pads press its key on the game's canvas.
export function makeTouchControls(canvas) {
  document.querySelectorAll(".pad button").forEach((control) => makeControl(canvas, control));
}
