/*
 * Engine identity strings; constexpr gives them internal linkage, so several sources can include
 * them.
 */
#pragma once

constexpr const char* ENGINE_NAME = "Quelm 6.25 KX";
constexpr const char* ENGINE_DATE = "15-Dec-2008";
constexpr const char* ENGINE_AUTHOR = "Ivor Quenby";
