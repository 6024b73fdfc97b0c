import { invokeOk, invokeOrNull } from '../../bridge/bridge';

// Calls on the current window; each does nothing outside the shell and swallows failures.
export const minimizeWindow = () => invokeOk('window:minimize');
export const toggleMaximize = () => invokeOk('window:toggle_maximize');
export const isMaximized = async () => (await invokeOrNull<boolean>('window:is_maximized')) === true;
export const closeWindow = () => invokeOk('window:close');
export const startDragging = () => invokeOk('window:start_dragging');
