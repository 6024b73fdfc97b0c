export { isDesktop as isDesktopShell } from '../bridge/bridge';
