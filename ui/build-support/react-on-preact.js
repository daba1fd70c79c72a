// "react" in the production build: Preact's compatibility layer plus two React 19 behaviours
// Preact 10 lacks. Function components get `ref` as a prop (Preact passes it only through
// forwardRef), and an element with autoFocus takes the focus when it mounts (Preact leaves it to
// the browser, which autofocuses only once per page).
import { options } from "preact";
export * from "preact/compat";
export { default } from "preact/compat";
const focusOnMount = (element) => void element?.focus();
const focusRefs = new WeakMap();
function focusRef(ref) {
  if (!ref) return focusOnMount;
  let wrapped = focusRefs.get(ref);
  if (!wrapped) {
    wrapped = (element) => {
      element?.focus();
      return typeof ref === "function" ? ref(element) : void (ref.current = element);
    };
    focusRefs.set(ref, wrapped);
  }
  return wrapped;
}
const next = options.vnode;
options.vnode = (vnode) => {
  const type = vnode.type;
  if (typeof type === "function" && vnode.ref && !type.prototype?.render) {
    vnode.props.ref = vnode.ref;
    vnode.ref = null;
  } else if (typeof type === "string" && vnode.props.autoFocus) {
    vnode.ref = focusRef(vnode.ref);
  }
  next?.(vnode);
};
