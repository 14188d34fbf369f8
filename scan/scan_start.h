#pragma once

// Starts a scan on the selected device of 组合框1.
void StartScan();
