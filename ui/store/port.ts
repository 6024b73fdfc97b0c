// What the screens may use of the store: the window's store with its hook, the toasts, and for
// the program's start the environment the store is made from.
// Views go through their own seam (views/port), which must not build this window's store.
export { mailStore, provideStoreEnv, useMailStore, type AnnouncedList, type MailState, type StoreEnv, type WindowCalls } from './index';
export { onToast, showToast, toastLog, type Toast, type ToastTone } from './toasts';
