// What the screens may use of the store: the window's store with its hook, and the toasts.
// Views go through their own seam (views/port), which must not build this window's store.
export { mailStore, useMailStore, type MailState } from './index';
export { onToast, showToast, toastLog, type Toast, type ToastTone } from './toasts';
